// Named values of any type carried by an object (archive readers and writers keep the values of
// their config.json here). Names are ordered by byte comparison.
#pragma once

#include <boost/any.hpp>
#include <cstdint>
#include <map>
#include <string>

class AM_UserDataMixIn {
public:
    virtual ~AM_UserDataMixIn() = default;

    // Inserts the name or replaces its value.
    void setUserData(const std::string& name, boost::any value) { userData_[name] = std::move(value); }

    bool hasUserData(const std::string& name) const { return userData_.count(name) != 0; }

    // The value under the name, or nullptr when the name is absent.
    const boost::any* findUserData(const std::string& name) const {
        auto it = userData_.find(name);
        return it == userData_.end() ? nullptr : &it->second;
    }

    // Typed read: throws boost::bad_any_cast when the name is absent or holds another type.
    template <typename T> T getUserData(const std::string& name) const {
        const boost::any* value = findUserData(name);
        if (!value) throw boost::bad_any_cast();
        return boost::any_cast<T>(*value);
    }

    std::uint32_t getUserDataUnsigned(const std::string& name) const {
        return getUserData<std::uint32_t>(name);
    }

    const std::map<std::string, boost::any>& userData() const { return userData_; }

private:
    std::map<std::string, boost::any> userData_;
};
