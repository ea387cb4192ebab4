#pragma once

namespace quillmere {

class UserDefaults;

// Carries the single reader theme of earlier versions into the per-format theme keys.
class ReaderSettingsMigration
{
public:
    ReaderSettingsMigration() = delete;

    // Fills "reader.theme.txt" and "reader.theme.epub" from "reader.theme" where they hold nothing;
    // never overwrites a stored value and never touches the older key. Safe to run at every start.
    static void run(UserDefaults &defaults);
};

} // namespace quillmere
