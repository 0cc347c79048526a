/*
 * Lowers and restores the thread's effective capabilities through raw capget and capset calls. The
 * constructor saves the current sets and clears the given bits. The destructor puts the saved sets
 * back only when the lowering succeeded.
 */
#include "PermissionChecks.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {

__user_cap_header_struct header()
{
    return __user_cap_header_struct{_LINUX_CAPABILITY_VERSION_3, 0};
}

// The C library has no wrapper for these calls without libcap.
bool getCapabilities(__user_cap_data_struct *data)
{
    __user_cap_header_struct h = header();
    return ::syscall(SYS_capget, &h, data) == 0;
}

bool setCapabilities(const __user_cap_data_struct *data)
{
    __user_cap_header_struct h = header();
    return ::syscall(SYS_capset, &h, data) == 0;
}

} // namespace

PermissionChecksEnforced::PermissionChecksEnforced()
    : PermissionChecksEnforced((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH))
{
}

PermissionChecksEnforced::PermissionChecksEnforced(unsigned capabilities)
{
    if (!getCapabilities(saved))
        return;
    __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
        reduced[i] = saved[i];
    // CAP_CHOWN, CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH are all below 32, so their bits sit in
    // the first word.
    reduced[0].effective &= ~capabilities;
    valid = setCapabilities(reduced);
}

PermissionChecksEnforced::~PermissionChecksEnforced()
{
    if (valid)
        setCapabilities(saved);
}
