// Changes to the test process's environment that undo themselves: each variable changed through
// a ScopedEnv gets back, when the object ends, the value it had before its first change, or
// is removed again when it had none.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace cvtest {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  // Sets one variable at once.
  ScopedEnv(const std::string& name, const std::string& value) { Set(name, value); }
  ~ScopedEnv() { Restore(); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& name, const std::string& value) {
    Remember(name);
    setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Remember(name);
    unsetenv(name.c_str());
  }
  // Sets `name` when `value` is given, else removes it.
  void Put(const std::string& name, const char* value) { value ? Set(name, value) : Unset(name); }

  // Puts every changed variable back now (the destructor does it otherwise); the object can
  // then be used again.
  void Restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      it->value ? setenv(it->name.c_str(), it->value->c_str(), 1) : unsetenv(it->name.c_str());
    saved_.clear();
  }

 private:
  struct Saved {
    std::string name;
    std::optional<std::string> value;  // nullopt: the variable was not set
  };

  void Remember(const std::string& name) {
    for (const Saved& s : saved_)
      if (s.name == name) return;  // the first value is the one to restore
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
  }

  std::vector<Saved> saved_;
};

}  // namespace cvtest
