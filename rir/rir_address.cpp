/*
 * Sorts an address text into IP, IPX or unusable by trying two sscanf patterns in turn.
 */
#include "rir_address.h"

#include <cstdio>
#include <cstring>

#include "pmc_net_address.h"
#include "rir_vocabulary.h"

namespace NRir {

int ClassifyAddress(const char* text) {
    int a = -1, b = -1, c = -1, d = -1;
    char rest = 0;
    // The closing %c must find nothing: a trailing character raises the count to 5 and the text is
    // refused.
    if (std::sscanf(text, "%d.%d.%d.%d%c", &a, &b, &c, &d, &rest) == 4 && a >= 0 && a <= 255 &&
        b >= 0 && b <= 255 && c >= 0 && c <= 255 && d >= 0 && d <= 255)
        return IPmcNetworkAddress::kIp;
    unsigned x[10];
    // %2x also accepts a single digit, so the length check is what demands full pairs.
    if (std::sscanf(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x%c", &x[0], &x[1], &x[2], &x[3], &x[4],
                    &x[5], &x[6], &x[7], &x[8], &x[9], &rest) == 10 &&
        std::strlen(text) == NPmcNetAddress::kIpxTextLength)
        return IPmcNetworkAddress::kIpx;
    return kUnusableAddress;
}

}  // namespace NRir
