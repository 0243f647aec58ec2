#include "FileAccess.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace {

bool setEffective(const unsigned (&effective)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int i = 0; i < 2; ++i) data[i].effective = effective[i];
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

WithoutFileAccessOverride::WithoutFileAccessOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    unsigned reduced[2] = {data[0].effective, data[1].effective};
    saved_[0] = reduced[0];
    saved_[1] = reduced[1];
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) reduced[cap / 32] &= ~(1u << (cap % 32));
    changed_ = setEffective(reduced);
}

WithoutFileAccessOverride::~WithoutFileAccessOverride() {
    if (changed_) setEffective(saved_);
}
