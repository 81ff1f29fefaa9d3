#pragma once
// A window's response table: handlers for commands by control id and notification code, for
// owner drawing by control id, and for other messages, looked up before the window's defaults.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/owl/command_enabler.h"
#include "platform/user/edit_control.h"  // WM_COMMAND
#include "platform/user/list_box.h"

#pragma GCC visibility push(default)

class TResponseTable {
 public:
  using CommandHandler = std::function<void()>;
  using DrawItemHandler = std::function<void(DRAWITEMSTRUCT&)>;
  using MeasureItemHandler = std::function<void(MEASUREITEMSTRUCT&)>;
  using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
  using RangeHandler = std::function<void(int id)>;
  using EnableHandler = std::function<void(TCommandEnabler&)>;

  void Command(int id, int code, CommandHandler handler) { commands_[{id, code}] = std::move(handler); }
  void DrawItem(int id, DrawItemHandler handler) { draws_[id] = std::move(handler); }
  void MeasureItem(int id, MeasureItemHandler handler) { measures_[id] = std::move(handler); }
  void Message(UINT message, MessageHandler handler) { messages_[message] = std::move(handler); }
  // Commands first..last (menu and accelerator commands, code 0) handled by one handler.
  void CommandRange(int first, int last, RangeHandler handler) {
    ranges_.push_back({first, last, std::move(handler), nullptr});
  }
  void CommandEnable(int id, EnableHandler handler) { CommandEnableRange(id, id, std::move(handler)); }
  void CommandEnableRange(int first, int last, EnableHandler handler) {
    ranges_.push_back({first, last, nullptr, std::move(handler)});
  }

  // True when the table answered the message; *result is its answer.
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const {
    *result = 0;
    if (message == WM_COMMAND) return command(LOWORD(wParam), HIWORD(wParam));
    if (message == WM_COMMAND_ENABLE && lParam) return enable(*reinterpret_cast<TCommandEnabler*>(lParam));
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM) return ownerDraw(message, wParam, lParam, result);
    auto it = messages_.find(message);
    if (it == messages_.end()) return false;
    *result = it->second(wParam, lParam);
    return true;
  }

 private:
  struct Range {
    int first, last;
    RangeHandler command;
    EnableHandler enabler;
  };
  // Single commands before ranges, so one id can be answered apart from its range.
  bool command(int id, int code) const {
    auto it = commands_.find({id, code});
    if (it != commands_.end()) {
      it->second();
      return true;
    }
    if (code != 0) return false;
    for (const Range& r : ranges_)
      if (r.command && id >= r.first && id <= r.last) {
        r.command(id);
        return true;
      }
    return false;
  }
  bool enable(TCommandEnabler& enabler) const {
    int id = static_cast<int>(enabler.GetId());
    for (const Range& r : ranges_)
      if (r.enabler && r.first == id && r.last == id) {
        r.enabler(enabler);
        return true;
      }
    for (const Range& r : ranges_)
      if (r.enabler && id >= r.first && id <= r.last) {
        r.enabler(enabler);
        return true;
      }
    return false;
  }
  bool ownerDraw(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const {
    int id = static_cast<int>(wParam);
    if (message == WM_DRAWITEM) {
      auto it = draws_.find(id);
      if (it == draws_.end()) return false;
      it->second(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    } else {
      auto it = measures_.find(id);
      if (it == measures_.end()) return false;
      it->second(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    }
    *result = TRUE;
    return true;
  }

  std::map<std::pair<int, int>, CommandHandler> commands_;
  std::map<int, DrawItemHandler> draws_;
  std::map<int, MeasureItemHandler> measures_;
  std::map<UINT, MessageHandler> messages_;
  std::vector<Range> ranges_;
};

#pragma GCC visibility pop
