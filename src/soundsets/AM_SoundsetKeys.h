// The names shared by everything that reads or writes soundset configuration: config.json keys,
// the two "type" values, the file name and the archive extensions.
#pragma once

namespace AM_FileArchive {

inline constexpr const char* kKeyType = "type";
inline constexpr const char* kKeyTitle = "title";
inline constexpr const char* kKeyAuthor = "author";
inline constexpr const char* kKeyRevision = "revision";
inline constexpr const char* kKeyManufacturer = "manufacturer";
inline constexpr const char* kKeyMainProduct = "main_product";
inline constexpr const char* kKeySubProduct = "sub_product";
inline constexpr const char* kKeyMinProductVersion = "min_product_version";
inline constexpr const char* kKeyCopyright = "copyright";
inline constexpr const char* kKeyDescription = "description";
inline constexpr const char* kKeyInstallNksContent = "install_nks_content";
inline constexpr const char* kKeyLanguage = "language";
inline constexpr const char* kKeyOptions = "options";
inline constexpr const char* kKeyPresets = "presets";
inline constexpr const char* kKeyNksSupport = "nks_support";
inline constexpr const char* kKeyNksPresets = "nks_presets";
inline constexpr const char* kKeyNksPreviews = "nks_previews";
inline constexpr const char* kKeyFactoryContent = "factory_content";

inline constexpr const char* kTypeSoundset = "tavr-soundset";
inline constexpr const char* kTypeLocale = "tavr-locale";

inline constexpr const char* kConfigFileName = "config.json";

inline constexpr const char* kSoundsetExtension = ".tavr-soundset";
inline constexpr const char* kLocaleExtension = ".tavr-locale";

// Receipt keys besides the shared ones above.
inline constexpr const char* kKeyLastInstallDateStarted = "LastInstallDateStarted";
inline constexpr const char* kKeyLastInstallDateFinished = "LastInstallDateFinished";

} // namespace AM_FileArchive
