/*
 * Turns errno values into Italian reasons for the user and quotes paths for display. failed() in
 * CopyPlaces.cpp joins the two into a single message.
 */
#include "platform/SafeRewrite.h"

#include <QFile>

#include <cerrno>

namespace SafeRewrite {

QString reasonFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("permesso negato");
    case ENOSPC: return QStringLiteral("spazio esaurito sul disco");
    case EDQUOT: return QStringLiteral("quota del disco superata");
    case EFBIG: return QStringLiteral("superata la dimensione massima consentita per un file");
    case EROFS: return QStringLiteral("il disco è in sola lettura");
    case ENOENT: return QStringLiteral("il file non esiste");
    case ENOTDIR: return QStringLiteral("una parte del percorso non è una cartella");
    case EISDIR: return QStringLiteral("è una cartella");
    case EIO: return QStringLiteral("errore di lettura o scrittura sul disco");
    case ENAMETOOLONG: return QStringLiteral("nome troppo lungo");
    case ELOOP: return QStringLiteral("troppi collegamenti simbolici");
    case EMFILE:
    case ENFILE: return QStringLiteral("troppi file aperti");
    case ETXTBSY:
    case EBUSY: return QStringLiteral("il file è in uso");
    case ENOMEM: return QStringLiteral("memoria insufficiente");
    case EEXIST: return QStringLiteral("esiste già un file con quel nome");
    case EXDEV: return QStringLiteral("i due file sono su dischi diversi");
    case ENOTSUP: return QStringLiteral("operazione non supportata dal file system");
    case ESTALE: return QStringLiteral("il file non è più disponibile sul disco di rete");
    case EAGAIN: return QStringLiteral("il file è bloccato da un altro programma");
    case EINVAL: return QStringLiteral("operazione non valida per questo file");
    // A code not listed shows its number: for example, code 999 reads "errore di sistema numero
    // 999".
    default: return QStringLiteral("errore di sistema numero %1").arg(error);
    }
}

QString shown(const QByteArray& path)
{
    // The path's bytes are decoded with the local file-name encoding and put between double
    // quotes.
    return QStringLiteral("\"%1\"").arg(QFile::decodeName(path));
}

} // namespace SafeRewrite
