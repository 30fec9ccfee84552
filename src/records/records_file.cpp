// "hisc.dat": the 89-line text form of the records, reading it back with the
// run-time's rules for hand-written files, and replacing the file safely.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "records/records.h"
#include "records/records_io.h"
#include "text/cp932.h"

namespace hk {

RecordsWriteOps SystemWriteOps() { return {::write, ::fsync, ::rename}; }

RecordsWriteOps& RecordsWriteHooks() {
  static RecordsWriteOps ops = SystemWriteOps();
  return ops;
}

namespace {

// ---------------------------------------------------------------------------
// Errors

constexpr int kErrNotFound = 2;
constexpr int kErrBadName = 3;
constexpr int kErrTooManyFiles = 4;
constexpr int kErrAccessDenied = 5;
constexpr int kErrReadPastEnd = 100;
constexpr int kErrDiskFull = 101;
constexpr int kErrInvalidNumber = 106;

struct IoMessage {
  int code;
  const char* text;  // UTF-8 here, shown in code page 932
};

constexpr IoMessage kIoMessages[] = {
    {kErrNotFound, "ファイルが見つかりません"},
    {kErrBadName, "不正なファイル名です"},
    {kErrTooManyFiles, "オープンしたファイルが多すぎます"},
    {kErrAccessDenied, "ファイルへのアクセスが拒否されました"},
    {kErrReadPastEnd, "ファイルの末尾以降を読み込みました"},
    {kErrDiskFull, "ディスクがいっぱいです"},
    {kErrInvalidNumber, "入力値が数値ではありません"},
};

struct ErrnoCode {
  int err;
  int code;
};

// System error numbers and the run-time error they are reported as. A
// directory in place of the file is refused like a protected file.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kErrNotFound},      {ENOTDIR, kErrBadName},      {ENAMETOOLONG, kErrBadName},
    {EINVAL, kErrBadName},       {EMFILE, kErrTooManyFiles},  {ENFILE, kErrTooManyFiles},
    {EACCES, kErrAccessDenied},  {EPERM, kErrAccessDenied},   {EROFS, kErrAccessDenied},
    {EISDIR, kErrAccessDenied},  {ENOSPC, kErrDiskFull},      {EDQUOT, kErrDiskFull},
};

bool HasOwnMessage(int code) {
  for (const IoMessage& m : kIoMessages) {
    if (m.code == code) return true;
  }
  return false;
}

IoError MakeIoError(int code) {
  for (const IoMessage& m : kIoMessages) {
    if (m.code == code) return IoError(code, Sjis(m.text));
  }
  return IoError(code, Sjis("I/O エラー (") + std::to_string(code) + ")");
}

// Any other system error keeps its own number, moved past 1000 when that
// number is one of the run-time's codes above (EIO is 5) so that its message
// never names the wrong cause.
int CodeOfErrno(int err) {
  for (const ErrnoCode& e : kErrnoCodes) {
    if (e.err == err) return e.code;
  }
  return HasOwnMessage(err) ? 1000 + err : err;
}

[[noreturn]] void ThrowErrno(int err) { throw MakeIoError(CodeOfErrno(err)); }

// ---------------------------------------------------------------------------
// Text form

constexpr std::size_t kMaxNumberLength = 32;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// An optionally signed decimal integer, or hexadecimal after "$", "x" or
// "0x"; nullopt unless the whole word is such a number within 32 signed bits.
std::optional<std::int32_t> ParseInteger(std::string_view word) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  int base = 10;
  if (i < word.size() && (word[i] == '$' || word[i] == 'x' || word[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < word.size() && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == word.size()) return std::nullopt;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t value = 0;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    const bool digit = base == 16 ? IsHexDigit(c) : (c >= '0' && c <= '9');
    if (!digit) return std::nullopt;
    value = value * base + DigitValue(c);
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

// Reads values the way the run-time reads a text file: a line ends at CR
// (with one LF after it), and after each value the rest of its line is
// skipped.
class RecordsReader {
 public:
  explicit RecordsReader(std::string_view text) : text_(text) {}

  std::int32_t ReadInteger() {
    while (pos_ < text_.size() && IsSpaceBeforeNumber(text_[pos_])) ++pos_;
    if (pos_ == text_.size()) return 0;  // the end came before any digit
    const std::size_t start = pos_;
    while (pos_ < text_.size() && pos_ - start < kMaxNumberLength && !EndsNumber(text_[pos_])) ++pos_;
    const std::optional<std::int32_t> value = ParseInteger(text_.substr(start, pos_ - start));
    if (!value) throw MakeIoError(kErrInvalidNumber);
    SkipLine();
    return *value;
  }

  std::string ReadText() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\r') ++pos_;
    std::string text(text_.substr(start, pos_ - start));
    SkipLine();
    return text;
  }

 private:
  static bool IsSpaceBeforeNumber(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool EndsNumber(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F;
  }

  void SkipLine() {
    while (pos_ < text_.size() && text_[pos_] != '\r') ++pos_;
    if (pos_ < text_.size()) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Files

// Closes a descriptor on every path out of a scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting the error a close can bring (a late write error).
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
  }

 private:
  int fd_;
};

// Opens `path` for reading without waiting (a FIFO with no writer would
// block the start) and accepts only a regular file: a FIFO, device or socket
// is refused like a protected file, a folder likewise.
FileDescriptor OpenRegularFile(const std::string& path, struct stat* st) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) ThrowErrno(errno);
  if (::fstat(fd.get(), st) != 0) ThrowErrno(errno);
  if (S_ISDIR(st->st_mode)) ThrowErrno(EISDIR);
  if (!S_ISREG(st->st_mode)) ThrowErrno(EACCES);
  return fd;
}

// Reads a whole regular file of at most kMaxRecordsFileSize bytes; a larger
// one is refused with the error of a file too large.
std::string ReadWholeFile(const std::string& path) {
  struct stat st {};
  FileDescriptor fd = OpenRegularFile(path, &st);
  if (st.st_size > static_cast<off_t>(kMaxRecordsFileSize)) ThrowErrno(EFBIG);
  std::string data;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > kMaxRecordsFileSize) ThrowErrno(EFBIG);  // grew while being read
  }
  return data;
}

// "dir/" of a path, or "" for a bare file name.
std::string DirectoryPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links so that the file they lead to is replaced rather
// than the link itself. A dangling link gives its (to be created) target.
std::string ResolveLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) {
      if (errno == EINVAL || errno == ENOENT) return path;  // not a link, or nothing there yet
      ThrowErrno(errno);
    }
    if (static_cast<std::size_t>(n) == sizeof target) ThrowErrno(ENAMETOOLONG);
    const std::string link(target, static_cast<std::size_t>(n));
    path = link.front() == '/' ? link : DirectoryPrefix(path) + link;
  }
  ThrowErrno(ELOOP);
}

// Creates a new file beside `path` for writing, named "<path>.tmp-<pid>-<n>".
// It is created with mode 0666 less the process's mask, as a file the game
// creates from scratch would be.
int CreateTemporaryFile(const std::string& path, std::string* name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

void WriteAll(int fd, std::string_view data) {
  const RecordsWriteOps& ops = RecordsWriteHooks();
  while (!data.empty()) {
    const ssize_t n = ops.write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) ThrowErrno(ENOSPC);  // nothing more could be written
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void SyncDirectory(const std::string& path) {
  const std::string dir = DirectoryPrefix(path);
  FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The new file is already in place; a folder that cannot be synced only
  // loses the guarantee across a power cut, so this is not reported.
  if (fd.get() >= 0) RecordsWriteHooks().fsync(fd.get());
}

// Replaces `path` (no link) by what `fill` writes: a temporary file beside it
// is written in full and synced, then renamed over it. On failure the
// temporary file is removed and `path` is untouched.
// `mode` is the permission bits to give it, if not the new file's own.
void ReplaceFile(const std::string& path, const std::function<void(int fd)>& fill, const std::optional<mode_t>& mode) {
  std::string temporary;
  FileDescriptor fd(CreateTemporaryFile(path, &temporary));
  if (fd.get() < 0) ThrowErrno(errno);
  try {
    if (mode) ::fchmod(fd.get(), *mode);  // best effort: some file systems keep no modes
    fill(fd.get());
    if (RecordsWriteHooks().fsync(fd.get()) != 0) ThrowErrno(errno);
    fd.Close();
    if (RecordsWriteHooks().rename(temporary.c_str(), path.c_str()) != 0) ThrowErrno(errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  SyncDirectory(path);
}

void ReplaceFile(const std::string& path, std::string_view data, const std::optional<mode_t>& mode) {
  ReplaceFile(path, [data](int fd) { WriteAll(fd, data); }, mode);
}

// Writes `data` over the file at `path` itself, the way left when no new
// file can be made beside it (a folder the player may not write to but
// whose "hisc.dat" is writable). The old content is not cut first: the new
// one is written over it from the start, then the file is cut to the new
// length and synced, so a kill or power cut part-way leaves the old bytes
// after the new ones rather than an empty file.
void OverwriteFile(const std::string& path, std::string_view data) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) ThrowErrno(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowErrno(errno);
  if (!S_ISREG(st.st_mode)) ThrowErrno(EACCES);
  WriteAll(fd.get(), data);
  if (::ftruncate(fd.get(), static_cast<off_t>(data.size())) != 0) ThrowErrno(errno);
  if (RecordsWriteHooks().fsync(fd.get()) != 0) ThrowErrno(errno);
  fd.Close();
}

bool FolderWritable(const std::string& path) {
  const std::string dir = DirectoryPrefix(path);
  return ::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0;
}

// Refuses to replace a file that is write-protected, as opening it for
// writing would. Without any write bit it counts as read-only even for a
// privileged user. Only a regular file is replaced: a FIFO, device or socket
// in its place is refused like a protected file. Returns the file's status,
// or nullopt when it is missing.
std::optional<struct stat> CheckWritable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowErrno(errno);
  }
  if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR);
  if (!S_ISREG(st.st_mode)) ThrowErrno(EACCES);
  if ((st.st_mode & 0222) == 0) ThrowErrno(EACCES);
  if (::access(path.c_str(), W_OK) != 0) ThrowErrno(errno);
  return st;
}

// Keeps the file that could not be read whole as "<file>.bak" before it is
// replaced, so that a damaged file is not lost to the partly read records.
// The copy is streamed, so a file too large to be read as records is kept too.
// A file that cannot be read now either stops the save: it is never replaced.
void BackUpUnreadableFile(const std::string& file, const std::optional<mode_t>& mode) {
  struct stat st {};
  std::optional<FileDescriptor> source;
  try {
    source.emplace(OpenRegularFile(file, &st));
  } catch (const IoError& e) {
    if (e.code() == kErrNotFound) return;  // gone meanwhile: nothing to keep
    throw;
  }
  const int from = source->get();
  ReplaceFile(file + ".bak", [from](int to) {
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(from, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno);
      }
      if (n == 0) break;
      WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }, mode);
  std::fprintf(stderr, "hebikagi: %s could not be read as a whole records file; its content is kept in %s.bak\n",
               file.c_str(), file.c_str());
}

// True when `text` is a decimal process id of a process that no longer exists.
bool IsDeadProcessId(std::string_view text) {
  if (text.empty() || text.size() > 9) return false;
  pid_t pid = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files "<file>.tmp-<pid>-<n>" and
// "<file>.bak.tmp-<pid>-<n>" that a save killed part-way left behind, when the
// process that made them no longer exists. Nothing here is reported.
void RemoveStaleTemporaryFiles(const std::string& file) {
  const std::string dir = DirectoryPrefix(file);
  const std::string base = file.substr(dir.size());
  DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    for (const std::string& prefix : {base + ".tmp-", base + ".bak.tmp-"}) {
      if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
      const std::string_view rest = name.substr(prefix.size());
      const std::size_t dash = rest.find('-');
      if (dash == std::string_view::npos || dash + 1 == rest.size()) continue;
      const std::string_view counter = rest.substr(dash + 1);
      if (!std::all_of(counter.begin(), counter.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
      if (IsDeadProcessId(rest.substr(0, dash))) ::unlink((dir + std::string(name)).c_str());
    }
  }
  ::closedir(folder);
}

// The number of line ends (CR, with or without an LF after it).
std::size_t CountLineEnds(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
}

}  // namespace

std::string FormatRecords(const Records& records) {
  std::string text;
  auto line = [&text](std::string_view s) {
    text += s;
    text += "\r\n";
  };
  for (int m = 0; m < kModeCount; ++m) {
    for (int p = 0; p < kPlaces; ++p) {
      line(std::to_string(records.HighScores[m][p]));
      line(records.HighScoreDates[m][p]);
    }
  }
  for (int m = 0; m < kModeCount; ++m) {
    line(std::to_string(records.SubmitScores[m]));
    line(std::to_string(records.PassValues[m]));
  }
  line(records.PlayerName);
  return text;
}

void ParseRecords(std::string_view text, Records& records) {
  RecordsReader reader(text);
  for (int m = 0; m < kModeCount; ++m) {
    for (int p = 0; p < kPlaces; ++p) {
      records.HighScores[m][p] = reader.ReadInteger();
      records.HighScoreDates[m][p] = reader.ReadText();
    }
  }
  for (int m = 0; m < kModeCount; ++m) {
    records.SubmitScores[m] = reader.ReadInteger();
    records.PassValues[m] = reader.ReadInteger();
  }
  records.PlayerName = reader.ReadText();
}

void LoadRecords(Records& records, const std::string& path) {
  records.UnreadableFile.clear();
  try {
    const std::string text = ReadWholeFile(path);
    ParseRecords(text, records);
    // Read to its end, but short of the file's lines (cut off, or saved with
    // LF line ends): the defaults may replace what it holds, so it is kept.
    if (!text.empty() && CountLineEnds(text) < kRecordsFileLines) records.UnreadableFile = path;
  } catch (const IoError& e) {
    // A file that exists but cannot be read (to its end) is never replaced
    // without a copy; one that cannot be read at all is not replaced.
    if (e.code() != kErrNotFound) records.UnreadableFile = path;
    throw;
  }
}

void SaveRecords(const Records& records, const std::string& path) {
  const std::string file = ResolveLinks(path);
  const std::optional<struct stat> existing = CheckWritable(file);
  std::optional<mode_t> mode;
  if (existing) mode = existing->st_mode & 07777;
  if (!records.UnreadableFile.empty() && records.UnreadableFile == path) {
    if (existing) BackUpUnreadableFile(file, mode);
    records.UnreadableFile.clear();
  }
  const std::string text = FormatRecords(records);
  if (existing && !FolderWritable(file)) {
    OverwriteFile(file, text);
  } else {
    RemoveStaleTemporaryFiles(file);
    ReplaceFile(file, text, mode);
  }
}

}  // namespace hk
