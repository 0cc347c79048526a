#pragma once

#include <linux/capability.h>

/// While alive, the calling thread and every thread it starts afterwards are
/// held to file permissions even when running as root: the capabilities that
/// pass over them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) leave the effective
/// set and come back when the guard ends. Without those capabilities it
/// changes nothing.
class PermissionChecksEnforced
{
public:
    PermissionChecksEnforced();
    ~PermissionChecksEnforced();
    PermissionChecksEnforced(const PermissionChecksEnforced &) = delete;
    PermissionChecksEnforced &operator=(const PermissionChecksEnforced &) = delete;

    /// False when the thread's capabilities could not be read or changed.
    bool isValid() const { return valid; }

private:
    __user_cap_data_struct saved[_LINUX_CAPABILITY_U32S_3] = {};
    bool valid = false;
};
