// What a test can see of Windows Sockets: how many starts are not yet cleaned up.
#pragma once

namespace plat {

int WinsockStarts();

}  // namespace plat
