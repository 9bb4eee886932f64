#include "persistence/save_manager.h"

namespace aq {

const char* SaveResultName(SaveResult result) {
    switch (result) {
    case SaveResult::Success:
        return "Success";
    case SaveResult::Error:
        return "Error";
    case SaveResult::EmptyData:
        return "EmptyData";
    }
    return "Error";
}

SaveManager::SaveManager(FileSystem& fs) : fs_(&fs) {}

SaveManager& SaveManager::Instance() {
    static SaveManager instance;
    return instance;
}

void SaveManager::Save(const SLData&, const std::string&, const SaveComplete& complete, bool, bool) {
    if (complete) complete(SaveResult::Error, "File Write Error: not built yet");
}

void SaveManager::Load(const std::string& path, const LoadComplete& complete, bool) {
    if (complete) complete(nullptr, SaveResult::Error, "File does not exists " + path);
}

void SaveManager::ClearAllData(const std::string&) {}

bool SaveManager::SetKey(const std::string&) {
    return false;
}

std::string SaveManager::ToAscii(const std::string& text) {
    return text;
}

} // namespace aq
