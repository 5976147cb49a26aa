// What a soundset job reports while it runs: status texts, a percentage and the number of the
// archive in hand. The job thread writes; a GUI display reads at any time (see SharedProgress).
#pragma once

namespace AM_FileArchive {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void addMessage(const char* text) = 0; // UTF-8
    virtual void setFraction(float percent) = 0;   // 0 to 100
    virtual void setFinished() = 0;
    virtual void setCurrent(int number) = 0; // counted from 1
    virtual void setTotal(int count) = 0;
    // The newest status text, valid and unchanged for as long as the record lives.
    virtual const char* getMessage() const = 0;
    virtual float getFraction() const = 0;
    virtual bool isFinished() const = 0;
    virtual int getCurrent() const = 0;
    virtual int getTotal() const = 0;
};

} // namespace AM_FileArchive
