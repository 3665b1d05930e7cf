/*
 * Asks the kernel for its interface list, keeps the adapters with a usable hardware address and
 * copies out one of them. The list can hold several entries for one interface, by address family;
 * the packet entries carry the hardware address. Names and addresses are copied before the
 * kernel's list is freed, so the choice is made on data the program owns.
 */
#include "os/system/NetworkAdapter.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace os {
namespace {

struct TAdapter {
    std::string name;
    std::array<uint8_t, 8> address;
};

std::vector<TAdapter> ListAdapters() {
    std::vector<TAdapter> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return adapters;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || !it->ifa_name) continue;
        if (it->ifa_flags & IFF_LOOPBACK) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        // The empty braces zero the field, so bytes the copy below does not reach stay 0.
        TAdapter adapter{it->ifa_name, {}};
        size_t n = std::min<size_t>(link->sll_halen, adapter.address.size());
        std::memcpy(adapter.address.data(), link->sll_addr, n);
        bool zero = std::all_of(adapter.address.begin(), adapter.address.end(), [](uint8_t b) { return b == 0; });
        if (!zero) adapters.push_back(adapter);
    }
    ::freeifaddrs(list);
    return adapters;
}

}  // namespace

bool GetFirstAdapterAddress(uint8_t out[8]) {
    std::vector<TAdapter> adapters = ListAdapters();
    if (adapters.empty()) return false;
    // The kernel's order follows when interfaces came up; the name order stays the same
    // from boot to boot, and so does the id made from it.
    auto first = std::min_element(adapters.begin(), adapters.end(),
                                  [](const TAdapter& a, const TAdapter& b) { return a.name < b.name; });
    // Names compare as text, so eth10 comes before eth2.
    std::memcpy(out, first->address.data(), first->address.size());
    return true;
}

}  // namespace os
