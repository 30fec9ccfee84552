/*
 * Works out where the records file lives and brings an older working-directory copy across.
 * FromProcess reads HOME, falling back to the password database, and the two XDG variables into a
 * UserEnvironment. ResolveRecordsLocation turns that environment, or a command-line file, into a
 * RecordsLocation; its privateFolder and adoptFrom fields then drive CreatePrivateFolder and
 * AdoptRecordsFile. Adoption creates the folder, copies the old file to a temporary name beside
 * the target, syncs it and links it into place. Folder errors are thrown as IoError using the
 * run-time's codes, while adoption errors are returned as UTF-8 text.
 */
#include "records/records_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "records/records.h"
#include "text/cp932.h"

namespace hk {
namespace {

constexpr const char* kAppFolder = "hebikagi";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Trailing slashes are stripped down to a lone root, so Join("/a//", "b") gives "/a/b" and
// Join("///", "b") gives "/b".
std::string Join(std::string base, const std::string& leaf) {
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base == "/" ? base + leaf : base + "/" + leaf;
}

// For example, with a relative XDG value and home "/home/u", the result is
// "/home/u/.local/share/hebikagi". When home is empty or relative too, the result is "".
std::string XdgFolder(const std::string& xdgValue, const std::string& home, const char* homeRelative) {
  // A relative value is not valid for these variables and is ignored.
  if (IsAbsolute(xdgValue)) return Join(xdgValue, kAppFolder);
  if (IsAbsolute(home)) return Join(Join(home, homeRelative), kAppFolder);
  return "";
}

// Uses the same codes and messages as the run-time's access-denied (5) and disk-full (101) errors.
// Any other errno becomes 1000 plus its number, which keeps it clear of those two codes.
IoError FolderError(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return IoError(5, Sjis("ファイルへのアクセスが拒否されました"));
    case ENOSPC:
    case EDQUOT: return IoError(101, Sjis("ディスクがいっぱいです"));
    default: return IoError(1000 + err, Sjis("I/O エラー (") + std::to_string(1000 + err) + ")");
  }
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ErrnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

}  // namespace

UserEnvironment UserEnvironment::FromProcess() {
  UserEnvironment env;
  env.home = Env("HOME");
  if (env.home.empty()) {
    // If the lookup fails or the buffer is too small, home stays "" and the XDG folders may then
    // be "".
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
      env.home = found->pw_dir;
    }
  }
  env.xdgDataHome = Env("XDG_DATA_HOME");
  env.xdgConfigHome = Env("XDG_CONFIG_HOME");
  return env;
}

std::string DataFolder(const UserEnvironment& env) { return XdgFolder(env.xdgDataHome, env.home, ".local/share"); }

std::string ConfigFolder(const UserEnvironment& env) { return XdgFolder(env.xdgConfigHome, env.home, ".config"); }

RecordsLocation ResolveRecordsLocation(const UserEnvironment& env, const std::optional<std::string>& recordsOption,
                                       const std::string& workingDirectoryFile) {
  RecordsLocation location;
  // A command-line file is used as given, with no private folder and nothing to adopt.
  if (recordsOption) {
    location.file = *recordsOption;
    return location;
  }
  const std::string folder = DataFolder(env);
  if (folder.empty()) {
    location.file = workingDirectoryFile;
    return location;
  }
  location.file = Join(folder, kRecordsFileName);
  location.privateFolder = folder;
  struct stat st {};
  // lstat counts anything at the path, even a dangling link, as present. Any failure other than
  // ENOENT or ENOTDIR also counts as present, so adoption never overwrites something that could
  // not be checked.
  const bool fileThere = ::lstat(location.file.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
  struct stat old {};
  if (!fileThere && ::stat(workingDirectoryFile.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    location.adoptFrom = workingDirectoryFile;
  }
  return location;
}

// Makes the missing folders of `folder` with mode 0700; 0 or an errno value.
static int MakePrivateFolders(const std::string& folder) {
  if (folder.empty() || IsDirectory(folder)) return 0;
  // Every prefix of the path, shortest first; the missing ones are made.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string prefix = folder.substr(0, end);
    if (!prefix.empty() && prefix.back() != '/' && !IsDirectory(prefix)) {
      if (::mkdir(prefix.c_str(), 0700) == 0) {
        ::chmod(prefix.c_str(), 0700);  // whatever the umask
      } else if (errno != EEXIST) {
        return errno;
      } else if (!IsDirectory(prefix)) {
        return ENOTDIR;
      }
    }
    if (end == std::string::npos) return 0;
  }
}

void CreatePrivateFolder(const std::string& folder) {
  if (const int err = MakePrivateFolders(folder)) throw FolderError(err);
}

std::string AdoptRecordsFile(const RecordsLocation& location) {
  // With nothing to adopt, this is a success with no work done.
  if (location.adoptFrom.empty()) return "";
  if (const int err = MakePrivateFolders(location.privateFolder)) {
    return ErrnoText("cannot create " + location.privateFolder, err);
  }
  const int in = ::open(location.adoptFrom.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return ErrnoText("cannot read " + location.adoptFrom, errno);
  struct stat st {};
  ::fstat(in, &st);
  const std::string temporary = location.file + ".tmp-copy-" + std::to_string(::getpid());
  // The new file gets the source's read/write bits plus owner read/write, and then the umask
  // applies. For example, a 0444 source gives 0644. O_EXCL makes a leftover file with the same
  // name fail instead of being reused.
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (st.st_mode & 0666) | 0600);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return ErrnoText("cannot write " + temporary, err);
  }
  std::string failure;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = ErrnoText("cannot read " + location.adoptFrom, errno);
      break;
    }
    if (n == 0) break;
    // Short writes are resumed from `done`. A write of zero bytes is reported as ENOSPC so the
    // loop cannot spin.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        failure = ErrnoText("cannot write " + temporary, w < 0 ? errno : ENOSPC);
        break;
      }
      done += w;
    }
    if (!failure.empty()) break;
  }
  // The data is synced before the link makes it visible under the final name. A close error is
  // still reported when nothing failed earlier.
  if (failure.empty() && ::fsync(out) != 0) failure = ErrnoText("cannot write " + temporary, errno);
  if (::close(out) != 0 && failure.empty()) failure = ErrnoText("cannot write " + temporary, errno);
  ::close(in);
  // link() refuses to replace an existing file: a file that appeared since
  // the start is kept as it is.
  if (failure.empty() && ::link(temporary.c_str(), location.file.c_str()) != 0 && errno != EEXIST) {
    failure = ErrnoText("cannot create " + location.file, errno);
  }
  ::unlink(temporary.c_str());
  return failure;
}

}  // namespace hk
