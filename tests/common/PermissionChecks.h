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

protected:
    /// Takes the capabilities of the bit mask `capabilities` (1 << CAP_...)
    /// out of the effective set instead.
    explicit PermissionChecksEnforced(unsigned capabilities);

private:
    __user_cap_data_struct saved[_LINUX_CAPABILITY_U32S_3] = {};
    bool valid = false;
};

/// While alive, the calling thread (and the threads it starts) cannot give a
/// file to another owner or group, just as a user who is not root cannot:
/// CAP_CHOWN leaves the effective set. Without it, it changes nothing.
class OwnerChangesForbidden : public PermissionChecksEnforced
{
public:
    OwnerChangesForbidden()
        : PermissionChecksEnforced(1u << CAP_CHOWN)
    {
    }
};
