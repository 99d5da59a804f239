// Where the preferences file lives: the user's config folder.
#include "platform/config.h"
#include "project/preferences.h"

namespace quelmar {

std::string PreferencesFilePath() {
  return ConfigFilePath(kPreferencesFileName);
}

void LoadPreferences() {
  const auto path = FindConfigFile(kPreferencesFileName);
  if (!path) return;
  ReadPreferencesFile(*path);
  if (PreferenceServices.Loaded) PreferenceServices.Loaded();
}

int SavePreferences() {
  EnsureConfigFolder(); // a failure shows as the write's own
  return WritePreferencesFile(PreferencesFilePath());
}

} // namespace quelmar
