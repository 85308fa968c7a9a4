#include "support/kit.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace kelb::test {

std::string kitPath(const std::string& name) {
  static const std::string folder = [] {
    char path[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    // A failed call gives length 0 and a truncated path gives the buffer's size; both leave the
    // program path empty, so the folder is empty and names stay relative to the current directory.
    std::string program(path, length < sizeof path ? length : 0);
    return program.substr(0, program.find_last_of("\\/") + 1);
  }();
  std::string path = folder + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string wineVersion() {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  // Through void (*)(), the one function pointer type any other converts to without a warning.
  const auto find = [&](const char* name) {
    return reinterpret_cast<void (*)()>(ntdll == nullptr ? nullptr : ::GetProcAddress(ntdll, name));
  };
  using GetVersion = const char*(__cdecl*)();
  const auto get = reinterpret_cast<GetVersion>(find("wine_get_version"));
  if (get == nullptr) return "";
  std::string text = get();
  using GetHost = void(__cdecl*)(const char**, const char**);
  if (const auto host = reinterpret_cast<GetHost>(find("wine_get_host_version")); host != nullptr) {
    const char* system = nullptr;
    const char* release = nullptr;
    host(&system, &release);
    if (system != nullptr) text += std::string(" on ") + system + " " + (release == nullptr ? "" : release);
  }
  return text;
}

bool underWine() { return !wineVersion().empty(); }

bool wineRunsAsUnixRoot() {
  if (!underWine()) return false;
  std::ifstream status("Z:\\proc\\self\\status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string key, real;
    // The first number after "Uid:" is the real user ID.
    if (fields >> key >> real && key == "Uid:") return real == "0";
  }
  return false;
}

}  // namespace kelb::test
