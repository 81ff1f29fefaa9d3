#pragma once
// One server's registration entry under the application's key (HKEY_CURRENT_USER\<application>),
// at <category>\<name>: a copy of its server description that it writes once and reads back.
#include <string>

#include "interfaces/server_info.h"
#include "ondrel/ondrel_api.h"
#include "platform/registry/registry.h"

namespace ondrel {

class ONDREL_API MvRegistration {
 public:
  // Copies the description (null: no texts, type 0, active 1) and opens or makes the
  // application key.
  MvRegistration(const char* appKeyName, const RegInfo* description);
  ~MvRegistration();
  MvRegistration(const MvRegistration&) = delete;
  MvRegistration& operator=(const MvRegistration&) = delete;

  // Writes the entry's seven values when the entry does not exist yet; an existing entry (and a
  // flag changed in it) is kept. False when the entry cannot be made.
  bool SetServerInfo();
  // Fills the entry from the category's sub-key number index; false when there is none.
  bool GetServerInfo(const char* category, unsigned index);
  void LoadRegInfo(HKEY key);

  const GUID& GetID() const { return clsid_; }
  // Null for a text the description did not have.
  const char* GetTitle() const { return text(title_); }
  const char* GetFile() const { return text(file_); }
  const char* GetCategory() const { return text(category_); }
  const char* GetName() const { return text(name_); }
  uint32_t GetType() const { return type_; }
  uint32_t GetActive() const { return active_; }

 private:
  struct Text {
    bool present = false;
    std::string value;
  };
  static const char* text(const Text& t) { return t.present ? t.value.c_str() : nullptr; }
  void takeDefaults();

  GUID clsid_{};
  Text title_, file_, category_, name_;
  uint32_t type_ = 0;
  uint32_t active_ = 1;
  HKEY appKey_ = 0;
};

}  // namespace ondrel
