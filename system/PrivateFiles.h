#pragma once

#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>

// Folders and files that only this user may read: what the program keeps says what the user
// did all day. Paths are given as systemPath() makes them, and only plain system calls are
// made, so that all of it also works inside exit(), after Qt's statics may have gone.
namespace zeltak {

// A path as the file services here (and RunLock) take it, made while Qt is still there.
std::string systemPath(const QString& path);
QString fromSystemPath(const std::string& path);

struct PrivateFolder {
    enum Status {
        Ready,
        // There, but not a folder (or a link, where links are not followed).
        NotAFolder,
        // A folder of another user's: whoever owns it could read or plant anything in it.
        OtherUsers,
        Failed,
    };
    Status status = Failed;
    // The system's words for NotAFolder and Failed.
    std::string error;
};

enum class MakeParents { No, Yes };
enum class FollowLink { No, Yes };

// Makes path a folder only this user can enter, whatever the umask; one that is there already
// is made private too, unless it is refused (NotAFolder, OtherUsers). With MakeParents::Yes the
// folders on the way are made as well, private too.
PrivateFolder makePrivateFolder(const std::string& path, MakeParents parents, FollowLink link);

// Replaces the file at path by one holding parts, one after the other, that only this user
// may read. It is written to "<path>." and TemporaryNameTail characters beside it, flushed to
// the disk and then put in place in one step, so that a failure anywhere (a full disk, a kill)
// leaves the old file whole. error gets the system's words when it fails.
bool replacePrivateFile(const std::string& path, std::initializer_list<std::string_view> parts,
                        std::string& error);
inline constexpr int TemporaryNameTail = 6;

// Whether anything is there by that name; true also when that cannot be told.
bool nameIsTaken(const std::string& path);
// Removes the file; false when it is not there or cannot go.
bool removeFile(const std::string& path);

// A file of this user's that others may read (as older versions left their logs) becomes
// private; anything else is left as it is.
void makeFilePrivate(const std::string& path);

// The system's words for an error number of the C library.
std::string systemErrorText(int error);

} // namespace zeltak
