// Where the records live: "hisc.dat" in the user's data folder
// ($XDG_DATA_HOME/hebikagi, else ~/.local/share/hebikagi), or the file named
// on the command line. A "hisc.dat" left in the working directory by an
// older start is copied over once.
#pragma once

#include <optional>
#include <string>

namespace hk {

// The parts of the environment the locations depend on.
struct UserEnvironment {
  std::string home;           // $HOME, or the password database's home when it is unset
  std::string xdgDataHome;    // $XDG_DATA_HOME as set ("" when unset)
  std::string xdgConfigHome;  // $XDG_CONFIG_HOME as set ("" when unset)

  static UserEnvironment FromProcess();
};

// $XDG_DATA_HOME/hebikagi when it is an absolute path, else
// <home>/.local/share/hebikagi; "" when neither is known.
std::string DataFolder(const UserEnvironment& env);
// $XDG_CONFIG_HOME/hebikagi or <home>/.config/hebikagi, alike.
std::string ConfigFolder(const UserEnvironment& env);

struct RecordsLocation {
  std::string file;           // the records file read at start and written at exit
  std::string privateFolder;  // created (mode 0700, with missing parents) before the first save; "" for none
  std::string adoptFrom;      // a working-directory file to copy to `file` once before reading; "" for none
};

// `recordsOption` is the --records FILE of the command line. Without it the
// file is "hisc.dat" in DataFolder(env); when that file does not exist and
// `workingDirectoryFile` is a regular file, it is to be copied over.
// Without any data folder the file stays in the working directory.
RecordsLocation ResolveRecordsLocation(const UserEnvironment& env, const std::optional<std::string>& recordsOption,
                                       const std::string& workingDirectoryFile = "hisc.dat");

// Creates `folder` and any missing parent with mode 0700; an existing folder
// keeps its mode. Throws IoError (access denied, disk full, ...).
void CreatePrivateFolder(const std::string& folder);

// Copies location.adoptFrom to location.file once: the private folder is
// created, the copy is written beside the file and linked into place only if
// the file still does not exist, so nothing is ever overwritten or deleted.
// Returns "" on success, else what went wrong (UTF-8).
std::string AdoptRecordsFile(const RecordsLocation& location);

}  // namespace hk
