// The printer behind a Standard TCP/IP port in the tests: a thread that accepts connections on
// 127.0.0.1 and keeps what each brought, closing its end once the sender has finished, as a
// raw-port printer does. The sender's side (connect, send, finish) is here too, for the port
// monitor the test puts under the language monitor. Built on the host's sockets, apart from
// the platform's Windows names, so it includes no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vqtest {

class TcpPrinter {
  public:
    TcpPrinter();
    ~TcpPrinter();
    TcpPrinter(const TcpPrinter&) = delete;
    TcpPrinter& operator=(const TcpPrinter&) = delete;
    // 0 when the printer could not listen.
    uint16_t Port() const { return port_; }
    // The bytes of each connection the printer has finished, in the order they ended.
    std::vector<std::string> Received();

  private:
    void Run();
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

// A connection to the printer on 127.0.0.1 at `port`; -1 when refused.
int TcpConnect(uint16_t port);
// Sends all of the bytes; false when the connection fails.
bool TcpSend(int connection, const void* data, size_t size);
// Ends the sending side and waits until the printer has closed its end, by which time it has
// kept everything sent; then closes the connection.
void TcpFinish(int connection);

}  // namespace vqtest
