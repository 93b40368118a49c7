/*
 * Copies extended attributes from one open file to another. The POSIX access ACL is handed back to
 * the caller instead of being set here; setAcl() applies it separately.
 */
#include "platform/linux/RewriteParts.h"

#include <cerrno>
#include <sys/xattr.h>

namespace SafeRewrite {

namespace {

const QByteArray AclName = "system.posix_acl_access";

} // namespace

bool carryAttributes(int from, int to, QByteArray& acl)
{
    // A size query comes first, then the names themselves. A file system that does not support
    // extended attributes counts as having nothing to copy.
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    QByteArray names(size, Qt::Uninitialized);
    size = ::flistxattr(from, names.data(), size_t(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
    // flistxattr returns the names separated by NUL bytes, so the split leaves an empty piece
    // after the last name.
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t length = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (length < 0)
            return false;
        QByteArray value(length, Qt::Uninitialized);
        if (::fgetxattr(from, name.constData(), value.data(), size_t(value.size())) != length)
            return false;
        if (name == AclName) {
            acl = value;
            continue;
        }
        // A label the system gave the new file already (SELinux, say) needs no setting.
        QByteArray present(length, Qt::Uninitialized);
        // The attribute is set only when the target lacks it or holds a different value.
        if (::fgetxattr(to, name.constData(), present.data(), size_t(present.size())) == length && present == value)
            continue;
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
}

bool setAcl(int fd, const QByteArray& acl)
{
    return ::fsetxattr(fd, AclName.constData(), acl.constData(), size_t(acl.size()), 0) == 0;
}

} // namespace SafeRewrite
