/*
 * Turns failures of file operations into numbered codes and the codes into sentences for the user.
 * An errno becomes a cause in FileCauseFromErrno, the cause becomes a code in FileCauseToError,
 * and MetaStockErrorText holds the fixed sentences. MetaStockFailureText sits on top of that table
 * and replaces the sentences of two codes with ones closer to what the system reported. Nothing
 * here keeps state of its own; the detail about a refused lock is asked from MetaStockFile.
 */
#include "platform/metastock/MetaStockErrors.h"

#include "platform/metastock/MetaStockFile.h"

#include <cerrno>

QString MetaStockErrorText(int32_t code)
{
    // The case labels do not fit a signed 32-bit integer, so the switch works on the unsigned
    // value: DateMissing arrives as -2146826684 and matches 0x800A0644.
    switch (static_cast<uint32_t>(code)) {
    case 0x800A0641: return QStringLiteral("The file name does not exist.");
    case 0x800A0642: return QStringLiteral("The security symbol does not exist.");
    case 0x800A0643: return QStringLiteral("The security name does not exist.");
    case 0x800A0644: return QStringLiteral("The date does not exist.");
    case 0x800A0645: return QStringLiteral("Invalid date.\nThe date must be 8 chars long.\nYou have to enter the date in the following format: \"yyyymmdd\"\nSupported date range: 1910 - 2199");
    case 0x800A0646: return QStringLiteral("The creation of the directory failed.");
    case 0x800A0647: return QStringLiteral("The record already exists in the master file.");
    case 0x800A0648: return QStringLiteral("No directory specified.\nYou must call the OpenDirectory method before you can execute this method.");
    case 0x800A0649: return QStringLiteral("The directory does not exists.\nCheck if the sDirectory parameter contains a valid directory name.");
    case 0x800A064A: return QStringLiteral("The security name that you have specified in the sSecurityName parameter is invalid.\nThis parameter can be 45 characters long.");
    case 0x800A064B: return QStringLiteral("The security symbol that you have specified in the sSecuritySymbol parameter is invalid.\nThis parameter can be 14 characters long.");
    case 0x800A064C: return QStringLiteral("The maximum number of security files in one directory has been reached.\nOnly 6000 securities can be stored in one directory.");
    case 0x800A064D: return QStringLiteral("The file is used by another application!\n");
    case 0x800A064E: return QStringLiteral("The time frame is invalid! Supported: I (intraday) D (daily), W (weekly), M (monthly)");
    case 0x800A064F: return QStringLiteral("Invalid time! The time must be in the following format: HHMMSS");
    case 0x800A0650: return QStringLiteral("Historical quotes are only available for the US market!");
    case 0x800A0651: return QStringLiteral("The directory does not contain any MetaStock files.");
    case 0x800A0652: return QStringLiteral("Failed to delete the price record.");
    case 0x800A0654: return QStringLiteral("The arrays must have the same size!");
    case 0x800A0655: return QStringLiteral("The copyright string is too long! This string can contain 48 characters!");
    case 0x800A0656: return QStringLiteral("No quotes available. (Invalid symbol or wrong start and end date specified)");
    case 0x800A0658: return QStringLiteral("Failed to delete the security.");
    case 0x800A0659: return QStringLiteral("Failed to split the price records.");
    case 0x800A065E: return QStringLiteral("Failed to make internet connection.");
    case 0x800A065F: return QStringLiteral("Could not connect to the Internet.");
    case 0x800A0660: return QStringLiteral("Large gap between the current and the previous price record!");
    case 0x800A0661: return QStringLiteral("The connection name does not exist!");
    case 0x800A0663: return QStringLiteral("Failed to create/destroy progress bar.");
    case 0x800A0664: return QStringLiteral("Failed to create/destroy search dialog.");
    // From here to 0x800A067B come the ten codes that FileCauseToError gives for the causes it
    // lists.
    case 0x800A0672: return QStringLiteral("The disk is full!");
    case 0x800A0673: return QStringLiteral("Too many files are opened!");
    case 0x800A0674: return QStringLiteral("Access denied! The data directory is locked by another program.");
    case 0x800A0675: return QStringLiteral("A lock violation occurred!");
    case 0x800A0676: return QStringLiteral("A sharing violation occurred!");
    case 0x800A0677: return QStringLiteral("A hardware error occurred!");
    case 0x800A0678: return QStringLiteral("Invalid file!");
    case 0x800A0679: return QStringLiteral("File not found!");
    case 0x800A067A: return QStringLiteral("Invalid path!");
    case 0x800A067B: return QStringLiteral("Bad seek!");
    case 0x800A06A1: return QStringLiteral("Feature not implemented in this version.\nPlease look for a newer version on the Ferrowtools web site.");
    // UnknownFileError, 0x800A067C, has no sentence of its own and ends here. So does 0, so a
    // caller must rule out success before asking for a text.
    default: return QStringLiteral("Unknown error!");
    }
}

int32_t FileCauseToError(MsError::FileCause cause)
{
    using MsError::FileCause;
    switch (cause) {
    case FileCause::FileNotFound: return MsError::FileNotFound;
    case FileCause::BadPath: return MsError::InvalidPath;
    case FileCause::TooManyOpenFiles: return MsError::TooManyFiles;
    case FileCause::AccessDenied: return MsError::AccessDenied;
    case FileCause::InvalidFile: return MsError::InvalidFile;
    case FileCause::BadSeek: return MsError::BadSeek;
    case FileCause::HardIO: return MsError::HardwareError;
    case FileCause::SharingViolation: return MsError::SharingViolation;
    case FileCause::LockViolation: return MsError::LockViolation;
    case FileCause::DiskFull: return MsError::DiskFull;
    // None, Generic, EndOfFile and the other causes without a case end here. Even None therefore
    // comes back as a negative failure code, so this is to be called only once an operation has
    // failed.
    default: return MsError::UnknownFileError;
    }
}

// The caller must take errno right after the failed call, since a later library call may overwrite
// it. No errno leads to LockViolation here, so that cause has to come from elsewhere.
MsError::FileCause FileCauseFromErrno(int error)
{
    using MsError::FileCause;
    switch (error) {
    case ENOENT: return FileCause::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return FileCause::BadPath;
    case EMFILE:
    case ENFILE: return FileCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    // A read-only mount counts as denied access, which fits the read-only wording in
    // MetaStockFailureText.
    case EROFS: return FileCause::AccessDenied;
    case EISDIR:
    case EBADF: return FileCause::InvalidFile;
    case ESPIPE:
    case EINVAL: return FileCause::BadSeek;
    case EIO: return FileCause::HardIO;
    // This is what a non-blocking lock request gives while another holder has the lock. On Linux
    // it equals EAGAIN, so a separate case for that would not compile.
    case EWOULDBLOCK: return FileCause::SharingViolation;
    case ENOSPC:
    // A used-up quota is reported as a full disk, though the disk itself may still have room.
    case EDQUOT: return FileCause::DiskFull;
    default: return FileCause::Generic;
    }
}

QString MetaStockFailureText(int32_t code)
{
    // The library's text blames another program; a folder or file this user cannot write (a
    // read-only folder, disk or mount) is what the system reports.
    if (code == MsError::AccessDenied)
        return QStringLiteral("Access denied! The data directory is read-only.");
    if (code != MsError::LockViolation)
        return MetaStockErrorText(code);
    // Said in plain words: which file another program keeps, and which program where the
    // system tells.
    const QString refusal = MetaStockFile::LastLockRefusal();
    // Without a recorded refusal the general sentence is used; a recorded one gets its full stop
    // here.
    return refusal.isEmpty() ? QStringLiteral("The file is in use by another program.") : refusal + u'.';
}

bool MetaStockChangeRefused(int32_t code)
{
    // The failure codes have their top bit set and so are negative, which lets the first test sort
    // out success. DiskFull gives true and SymbolMissing false; NameMissing is not among the
    // exceptions and gives true.
    return code < 0 && code != MsError::SymbolMissing && code != MsError::DirectoryMissing
        && code != MsError::NoMetaStockFiles;
}
