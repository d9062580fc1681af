#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

// Runs command under bash in folder, "$R" in it standing for the built
// renderer; returns its exit status (-1 when it did not exit), with its
// standard output in out and its standard error in folder's file "stderr".
inline int RunInShell(const std::string& folder, std::string command, std::string& out) {
  for (std::size_t at; (at = command.find("$R")) != std::string::npos;)
    command.replace(at, 2, SORAMIKA_RENDER);
  const std::string line = "cd '" + folder + "' && " + command + " 2>stderr";
  std::FILE* pipe = ::popen(("bash -c \"" + line + "\"").c_str(), "r");
  if (!pipe) return -1;
  out.clear();
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
