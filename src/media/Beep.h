#pragma once

struct ca_context;

// The warning sound of a wrong answer.
class Beeper {
public:
    virtual ~Beeper() = default;
    // Starts the sound and returns at once.
    virtual void beep() = 0;
};

// The sound theme's "dialog-error" event through libcanberra; the fallback
// (the toolkit's beep, handed in by the program) when there is no sound theme
// or sound server.
class CanberraBeeper : public Beeper {
public:
    // fallback: the sound when there is no sound theme or sound server.
    explicit CanberraBeeper(void (*fallback)());
    ~CanberraBeeper() override;
    CanberraBeeper(const CanberraBeeper&) = delete;
    CanberraBeeper& operator=(const CanberraBeeper&) = delete;

    void beep() override;

private:
    void (*fallback_)();
    ca_context* context_ = nullptr;
};
