#pragma once

#include <sys/fsuid.h>
#include <sys/types.h>
#include <unistd.h>

// While it lives, the calling thread's file accesses are checked as an unprivileged user's
// (nobody by default) when the tests run as root, who would otherwise write anything; for
// anyone else the checks apply already and nothing changes. Only this thread is affected.
class FileSystemUser
{
public:
    explicit FileSystemUser(uid_t uid = 65534, gid_t gid = 65534)
    {
        if (::geteuid() != 0)
            return;
        m_switched = true;
        ::setfsgid(gid);
        ::setfsuid(uid);
    }
    ~FileSystemUser()
    {
        if (m_switched) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    FileSystemUser(const FileSystemUser&) = delete;
    FileSystemUser& operator=(const FileSystemUser&) = delete;

    // True when file accesses are checked now (an invalid id changes nothing and answers the
    // current one).
    bool checked() const { return ::setfsuid(uid_t(-1)) != 0; }

private:
    bool m_switched = false;
};
