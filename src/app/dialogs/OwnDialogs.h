#pragma once

namespace quillmere {

// How many dialogs of this application are open outside its window (the desktop portal's file
// chooser). Such a dialog takes the focus but is part of the application, so leaving the window
// for it is not leaving the application.
class OwnDialogs
{
public:
    static void opened();
    static void closed();
    static bool anyOpen();
};

// Counts one dialog for as long as it lives.
class OwnDialogScope
{
public:
    OwnDialogScope() { OwnDialogs::opened(); }
    ~OwnDialogScope() { OwnDialogs::closed(); }
    OwnDialogScope(const OwnDialogScope &) = delete;
    OwnDialogScope &operator=(const OwnDialogScope &) = delete;
};

} // namespace quillmere
