#include "window/fake/fake_ui.h"

#include "resources/resources.h"

namespace tallycal::platform {

FakeUi::Window* FakeUi::FindLive(WindowHandle handle) {
  for (Window& window : windows_) {
    if (window.handle == handle && !window.destroyed) return &window;
  }
  return nullptr;
}

bool FakeUi::IsClassRegistered(const char* class_name) {
  calls_.push_back(std::string("IsClassRegistered ") + class_name);
  for (const std::string& name : class_names_) {
    if (resources::SameName(name, class_name)) return true;
  }
  return false;
}

bool FakeUi::RegisterClass(const WindowClass& window_class) {
  calls_.push_back(std::string("RegisterClass ") + window_class.class_name);
  for (const std::string& name : class_names_) {
    if (resources::SameName(name, window_class.class_name)) return false;
  }
  class_names_.emplace_back(window_class.class_name);
  classes_.push_back(window_class);
  classes_.back().class_name = class_names_.back().c_str();
  return true;
}

WindowHandle FakeUi::CreateDialog(const char* template_name, WindowHandle /*owner*/) {
  const resources::DialogTemplate* dialog = resources::FindDialog(template_name);
  bool class_known = false;
  if (dialog != nullptr) {
    for (const std::string& name : class_names_) {
      class_known = class_known || resources::SameName(name, dialog->class_name);
    }
  }
  if (create_fails_ || !class_known) {
    calls_.push_back(std::string("CreateDialog ") + template_name + " failed");
    return 0;
  }
  calls_.push_back(std::string("CreateDialog ") + template_name);
  Window window;
  window.handle = static_cast<WindowHandle>(windows_.size() + 1) * (kControlBits + 1);
  window.template_name = template_name;
  window.caption = dialog->caption;
  for (const resources::ControlTemplate& control : dialog->controls) {
    window.texts[control.id] = control.text;
  }
  windows_.push_back(window);
  if ((dialog->style & kWsVisible) != 0) ShowWindow(window.handle, kSwShowNormal);
  return window.handle;
}

bool FakeUi::DestroyWindow(WindowHandle handle) {
  calls_.emplace_back("DestroyWindow");
  Window* window = FindLive(handle);
  if (window == nullptr) return false;
  window->destroyed = true;
  window->visible = false;
  return true;
}

int16_t FakeUi::LoadString(int16_t id, char* buffer, int16_t buffer_size) {
  calls_.push_back("LoadString " + std::to_string(id));
  return resources::CopyString(id, buffer, buffer_size);
}

IconHandle FakeUi::LoadIcon(const char* name) {
  calls_.push_back(std::string("LoadIcon ") + name);
  return resources::FindIcon(name) != nullptr ? 0x1C0 : 0;
}

WindowHandle FakeUi::GetDlgItem(WindowHandle dialog, int16_t control_id) {
  calls_.push_back("GetDlgItem " + std::to_string(control_id));
  Window* window = FindLive(dialog);
  if (window == nullptr || control_id <= 0 || !window->texts.contains(control_id)) return 0;
  return dialog + static_cast<WindowHandle>(control_id);
}

void FakeUi::SetWindowText(WindowHandle handle, const char* text) {
  WindowHandle control = handle & kControlBits;
  calls_.push_back("SetWindowText " +
                   (control == 0 ? std::string("caption") : std::to_string(control)) + " " + text);
  Window* window = FindLive(handle & ~kControlBits);
  if (window == nullptr) return;
  if (control == 0) {
    window->caption = text;
  } else {
    window->texts[static_cast<int16_t>(control)] = text;
  }
}

bool FakeUi::ShowWindow(WindowHandle handle, int16_t show_command) {
  calls_.push_back("ShowWindow " + std::to_string(show_command));
  Window* window = FindLive(handle);
  if (window == nullptr) return false;
  bool was_visible = window->visible;
  window->visible = show_command != kSwHide;
  if (window->visible && !was_visible) {
    ++window->times_shown;
    shown_messages_.push_back(window->texts[FATALD_MESSAGE_ID]);
  }
  return was_visible;
}

void FakeUi::MessageBeep(uint16_t alert_type) {
  calls_.push_back("MessageBeep " + std::to_string(alert_type));
}

bool FakeUi::GetMessage(Message& message) {
  if (!queue_.empty()) {
    message = queue_.front();
    queue_.pop_front();
    bool quit = message.kind == MessageKind::kQuit;
    calls_.emplace_back(quit ? "GetMessage Quit" : "GetMessage posted");
    return !quit;
  }
  for (const Window& window : windows_) {
    if (window.visible && !window.destroyed) {
      if (close_by_ == CloseBy::kOkButton) {
        message = Message{window.handle, MessageKind::kCommand, kIdOk};
        calls_.emplace_back("GetMessage OK");
      } else {
        message = Message{window.handle, MessageKind::kClose, 0};
        calls_.emplace_back("GetMessage Close");
      }
      return true;
    }
  }
  calls_.emplace_back("GetMessage idle");
  message = Message{0, MessageKind::kQuit, 0};
  return false;
}

void FakeUi::PostQuitMessage(int16_t exit_code) {
  calls_.push_back("PostQuitMessage " + std::to_string(exit_code));
  queue_.push_back(Message{0, MessageKind::kQuit, exit_code});
}

void FakeUi::ExitProcess(int32_t exit_code) {
  calls_.push_back("ExitProcess " + std::to_string(exit_code));
  exit_code_ = exit_code;
}

}  // namespace tallycal::platform
