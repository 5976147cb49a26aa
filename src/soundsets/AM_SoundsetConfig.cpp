// config.json of an archive: read mode stores the values as user data and only logs problems;
// verify mode checks strictly and reports every finding.

// GCC 12 warns inside libstdc++'s regex compiler (a known false positive of -Wmaybe-uninitialized).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "soundsets/AM_FileArchive.h"

#include "soundsets/AM_ArchiveLog.h"
#include "soundsets/AM_SoundsetKeys.h"

#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace AM_FileArchive {

namespace {

// Gives a pointer into doc, valid only while doc lives unchanged. Null means that the key is
// absent or that doc is not an object, such as a top-level array. A key holding a JSON null is
// found, and then fails the type checks of the callers.
const json* member(const json& doc, const char* key) {
    if (!doc.is_object()) return nullptr;
    auto it = doc.find(key);
    return it == doc.end() ? nullptr : &*it;
}

// Throws on bytes that are not JSON, an empty file included, so both callers parse inside their
// try block. The result owns its strings and does not depend on the view.
json parseView(const AM_FileView::Buffer::Impl& view) {
    const auto* begin = reinterpret_cast<const char*>(view.data());
    return json::parse(begin, begin + view.size());
}

// Copies keys of the parsed document into the reader's user data under the same names. A missing
// key or a wrong type is logged and skipped, and the next key is still read; only a non-string
// inside the sub_product list throws. The reader and the document are held by reference and must
// outlive this object.
class ConfigReader {
public:
    ConfigReader(Reader& reader, const json& doc)
        : reader_(reader), doc_(doc), archive_(reader.getPath().string()) {}

    void missed(const char* key) { archiveLog("Warning: {} missed key '{}' in config file.", archive_, key); }

    // The text is stored as it stands, blanks around it included; only ConfigVerifier::text looks
    // for those.
    void text(const char* key) {
        const json* v = member(doc_, key);
        if (!v) return missed(key);
        if (!v->is_string()) {
            archiveLog("Error: config file of {} key '{}' is not of type string.", archive_, key);
            return;
        }
        reader_.setUserData(key, v->get<std::string>());
    }

    void integer(const char* key) {
        const json* v = member(doc_, key);
        if (!v) return missed(key);
        // The parser keeps a number without a minus sign as unsigned, and is_number_integer is
        // true for both kinds, so the unsigned test must come first: 7 takes this branch, -7 the
        // next, and 7.0 is a float and ends in the error.
        if (v->is_number_unsigned()) {
            reader_.setUserData(key, static_cast<std::int32_t>(v->get<std::uint64_t>()));
        } else if (v->is_number_integer()) {
            reader_.setUserData(key, static_cast<std::int32_t>(v->get<std::int64_t>()));
        } else {
            archiveLog("Error: config file of {} key '{}' is not of type integer.", archive_, key);
        }
    }

    // The value is stored as a list whichever form the file uses: "A" becomes {"A"}, and ["A",
    // "B"] becomes {"A", "B"}. Code that reads this user data must expect a vector of strings.
    void subProduct() {
        const char* key = kKeySubProduct;
        const json* v = member(doc_, key);
        if (!v) return missed(key);
        if (v->is_array()) {
            // The list is filled before it is stored, so an element that throws leaves this key
            // unset; the exception ends in readConfig, which returns false.
            std::vector<std::string> list;
            for (const json& element : *v)
                list.push_back(element.get<std::string>()); // a non-string throws
            reader_.setUserData(key, std::move(list));
        } else if (v->is_string()) {
            reader_.setUserData(key, std::vector<std::string>{v->get<std::string>()});
        } else {
            archiveLog("Warning: wrong type of key '{}' in config file of archive {}.", key, archive_);
        }
    }

    void minProductVersion() {
        const char* key = kKeyMinProductVersion;
        const json* v = member(doc_, key);
        if (!v) return missed(key);
        if (!v->is_string()) {
            archiveLog("Error: key '{}' of config file '{}' is not of type string.", key, archive_);
            return;
        }
        const std::string value = v->get<std::string>();
        const std::vector<std::string> pieces = splitByRegex(value, versionSeparator());
        if (pieces.empty() || pieces.size() > 3) return;
        try {
            // Parts that are not given stay 0: '2.5' fills {2, 5, 0} and is stored as
            // packVersion(2, 5, 0).
            int parts[3] = {0, 0, 0};
            for (std::size_t i = 0; i < pieces.size(); ++i)
                parts[i] = std::stoi(pieces[i]);
            // Reached only when each piece converted. std::stoi throws on 'x' and on a number too
            // large for an int, but reads '5b' as 5; the character check in ConfigVerifier is
            // stricter.
            reader_.setUserData(key, packVersion(parts[0], parts[1], parts[2]));
        } catch (const std::logic_error& e) { // invalid_argument, out_of_range
            archiveLog("Error: config file of {} key '{}' value '{}' creates exception: '{}'.", archive_, key,
                       value, e.what());
        }
    }

    // The order shows when sub_product throws: manufacturer and main_product are stored by then,
    // and the keys after it are not read.
    void soundsetKeys() {
        text(kKeyManufacturer);
        text(kKeyMainProduct);
        subProduct();
        minProductVersion();
        text(kKeyTitle);
        text(kKeyAuthor);
        text(kKeyCopyright);
        text(kKeyDescription);
        integer(kKeyRevision);
        text(kKeyFactoryContent);
        text(kKeyInstallNksContent);
    }

private:
    Reader& reader_;
    const json& doc_;
    std::string archive_;
};

// Sorts what it finds into two lists of the report: problems for what is wrong, manifest for what
// was found in order or may be absent. It stores nothing in the reader.
class ConfigVerifier {
public:
    explicit ConfigVerifier(VerifyReport& report) : report_(report) {}

    void problem(std::string text) { report_.problems.push_back(std::move(text)); }
    void manifest(std::string text) { report_.manifest.push_back(std::move(text)); }

    // The required flag only decides where a missing key is listed. A key that is present gets the
    // same type and blank checks either way.
    void text(const json& doc, const char* key, bool required) {
        const json* v = member(doc, key);
        if (!v) {
            if (required)
                problem(fmt::format("config: missing key '{}'.", key));
            else
                manifest(fmt::format("config: key '{}' not set.", key));
            return;
        }
        if (!v->is_string()) return problem(fmt::format("config: key '{}' is not of type string.", key));
        const std::string value = v->get<std::string>();
        static const char* const kBlanks = " \t\n\v\f\r";
        const std::size_t first = value.find_first_not_of(kBlanks);
        // For ' Pad ' the first non-blank is at 1 and the last at 3, so 3 - 1 + 1 = 3 characters,
        // 'Pad', are kept. A value of blanks only has no such position and trims to an empty text,
        // which differs from it and is a problem; an empty value equals its trimmed form and
        // passes.
        const std::string trimmed = first == std::string::npos
                                        ? std::string()
                                        : value.substr(first, value.find_last_not_of(kBlanks) - first + 1);
        if (trimmed != value)
            problem(fmt::format("config: key '{}' has value '{}' which should be trimmed to '{}'.", key,
                                value, trimmed));
        else
            manifest(fmt::format("config: key '{}' has value '{}'.", key, value));
    }

    void subProduct(const json& doc) {
        const char* key = kKeySubProduct;
        const json* v = member(doc, key);
        if (!v) return problem(fmt::format("config: missing key '{}'.", key));
        if (v->is_array()) {
            // Only the inner quotes are added here and the message supplies the outer ones, so A
            // and B show as ['A', 'B'].
            std::string joined;
            bool first = true;
            for (const json& element : *v) {
                if (!first) joined += "', '";
                first = false;
                joined += element.get<std::string>(); // a non-string throws: the file is malformed
            }
            manifest(fmt::format("config: key '{}' has values: ['{}'].", key, joined));
        } else if (v->is_string()) {
            manifest(fmt::format("config: key '{}' has value '{}'.", key, v->get<std::string>()));
        } else {
            problem(fmt::format("config: wrong type of key '{}'.", key));
        }
    }

    void minProductVersion(const json& doc) {
        const char* key = kKeyMinProductVersion;
        const json* v = member(doc, key);
        if (!v) return problem(fmt::format("config: missing key '{}'.", key));
        if (!v->is_string()) return problem(fmt::format("config: key '{}' is not of type string.", key));
        const std::string value = v->get<std::string>();
        const std::string formatProblem = fmt::format(
            "config: key '{}' value '{}' has not the correct format of 'x', 'x.x' or 'x.x.x'", key, value);
        if (value.empty()) return problem(formatProblem);
        int dots = 0;
        bool afterDot = true; // the start counts as a separator
        for (char c : value) {
            if (c != '.' && (c < '0' || c > '9'))
                return problem(fmt::format("config: key '{}' has invalid string value '{}'.", key, value));
            if (c == '.') {
                if (afterDot) return problem(formatProblem);
                ++dots;
                afterDot = true;
            } else {
                afterDot = false;
            }
        }
        if (afterDot || dots > 2) return problem(formatProblem);
        manifest(fmt::format("config: key '{}' has value '{}'.", key, value));
    }

    void revision(const json& doc) {
        const char* key = kKeyRevision;
        const json* v = member(doc, key);
        if (!v) return problem(fmt::format("config: missing key '{}'.", key));
        // True for signed and unsigned integers alike, so one test is enough here; 3.0 is a float
        // and is refused.
        if (!v->is_number_integer())
            return problem(fmt::format("config: key '{}' is not of type integer.", key));
        manifest(fmt::format("config: key '{}' has value '{}'.", key, v->dump()));
    }

private:
    VerifyReport& report_;
};

} // namespace

// The brackets make the dot a literal one; a bare dot would match any character. The static is
// compiled once, on the first call, and its initialisation is guarded by the language when threads
// race.
const std::regex& versionSeparator() {
    static const std::regex separator("[.]", std::regex::ECMAScript);
    return separator;
}

// True means that the file was parsed and its type accepted, not that every key was present. False
// covers no view of the file, malformed JSON and a type text that is neither of the two known
// ones. Values stored before an exception stay in the user data.
bool Reader::readConfig() {
    AM_FileView::View view = loadFile(kConfigFileName, kConfigLoadLimit);
    if (!view) return false;
    try {
        const json doc = parseView(*view);
        ConfigReader config(*this, doc);
        const json* type = member(doc, kKeyType);
        if (type && type->is_string()) {
            const std::string value = type->get<std::string>();
            if (value == kTypeSoundset) {
                config.soundsetKeys();
                return true;
            }
            if (value == kTypeLocale) {
                config.text(kKeyLanguage);
                config.integer(kKeyRevision);
                return true;
            }
            return false;
        }
        // A type that is absent or not a string is logged, but the archive is still read as a
        // soundset and accepted.
        archiveLog("Error: config file of '{}' hasn't required key '{}'.", path_.string(), kKeyType);
        config.soundsetKeys();
        return true;
    } catch (const std::exception& e) {
        archiveLog("Error: config file malformed - {}", e.what());
        return false;
    }
}

void Reader::verifyConfig(VerifyReport& report) {
    AM_FileView::View view = loadFile(kConfigFileName, kConfigLoadLimit);
    ConfigVerifier verifier(report);
    if (!view) return verifier.problem(fmt::format("config: file '{}' not found", kConfigFileName));
    verifier.manifest(fmt::format("'{}' found.", kConfigFileName));
    // An exception ends the checks at that key: findings reported before it stay in the report,
    // and the later keys get no line at all.
    try {
        const json doc = parseView(*view);
        verifier.text(doc, kKeyType, true);
        verifier.text(doc, kKeyManufacturer, true);
        verifier.text(doc, kKeyMainProduct, true);
        verifier.subProduct(doc);
        verifier.minProductVersion(doc);
        verifier.text(doc, kKeyTitle, true);
        verifier.text(doc, kKeyAuthor, false);
        verifier.text(doc, kKeyCopyright, false);
        verifier.text(doc, kKeyDescription, false);
        verifier.revision(doc);
    } catch (const std::exception& e) {
        verifier.problem(fmt::format("config: file malformed: '{}'", e.what()));
    }
}

} // namespace AM_FileArchive
