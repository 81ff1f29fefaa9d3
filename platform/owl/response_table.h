/*
 * Maps messages to stored functions and calls the one that matches. Commands are keyed by control
 * id and notification code together, owner drawing by control id, and other messages by their
 * number. Dispatch picks the map from the message, runs at most one handler and returns false when
 * it finds none, so that the caller can go on to its own defaults.
 */
#pragma once
// A window's response table: handlers for commands by control id and notification code, for
// owner drawing by control id, and for other messages, looked up before the window's defaults.
#include <functional>
#include <map>
#include <utility>

#include "platform/user/edit_control.h"  // WM_COMMAND
#include "platform/user/list_box.h"

#pragma GCC visibility push(default)

class TResponseTable {
 public:
  using CommandHandler = std::function<void()>;
  using DrawItemHandler = std::function<void(DRAWITEMSTRUCT&)>;
  using MeasureItemHandler = std::function<void(MEASUREITEMSTRUCT&)>;
  using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;

  // Registering the same key again replaces the handler. An empty function does not remove the
  // entry: it would still be found, and calling it throws std::bad_function_call.
  void Command(int id, int code, CommandHandler handler) { commands_[{id, code}] = std::move(handler); }
  void DrawItem(int id, DrawItemHandler handler) { draws_[id] = std::move(handler); }
  void MeasureItem(int id, MeasureItemHandler handler) { measures_[id] = std::move(handler); }
  void Message(UINT message, MessageHandler handler) { messages_[message] = std::move(handler); }

  // True when the table answered the message; *result is its answer.
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const {
    *result = 0;
    // Commands and the two owner-draw messages branch off before messages_ is searched, so a
    // handler given for them through Message is not called.
    if (message == WM_COMMAND) {
      // For wParam 0x00010005 the key is id 5, code 1.
      auto it = commands_.find({LOWORD(wParam), HIWORD(wParam)});
      if (it == commands_.end()) return false;
      // Command handlers return nothing, so the answer stays the 0 set above.
      it->second();
      return true;
    }
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM) return ownerDraw(message, wParam, lParam, result);
    auto it = messages_.find(message);
    if (it == messages_.end()) return false;
    *result = it->second(wParam, lParam);
    return true;
  }

 private:
  bool ownerDraw(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) const {
    int id = static_cast<int>(wParam);
    if (message == WM_DRAWITEM) {
      auto it = draws_.find(id);
      if (it == draws_.end()) return false;
      it->second(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    } else {
      auto it = measures_.find(id);
      if (it == measures_.end()) return false;
      // The handler gets the sender's own structure by reference, so the sizes it writes reach the
      // sender.
      it->second(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    }
    *result = TRUE;
    return true;
  }

  std::map<std::pair<int, int>, CommandHandler> commands_;
  std::map<int, DrawItemHandler> draws_;
  std::map<int, MeasureItemHandler> measures_;
  std::map<UINT, MessageHandler> messages_;
};

#pragma GCC visibility pop
