#pragma once

#include <functional>
#include <memory>
#include <vector>

class AudioDevice;
class Beeper;
class Clock;
class Dialogs;
class TForm1;
class TFormError;
class TTopForm;
class TVicForm;
class TRecForm;

// What the program uses of the world outside it: a sound device for each
// media player, the modal pauses, the warning beep and the clock. main()
// hands in SDL's devices, Qt's dialogs, the sound theme's beep and the
// system's clock; tests hand in fakes.
struct Services {
    std::function<std::unique_ptr<AudioDevice>()> makeAudio;
    Dialogs& dialogs;
    Beeper& beeper;
    Clock& clock;
};

// The program's windows, created at start-up in their fixed order and living
// until exit. The main window comes first and is shown at once; the others,
// hidden until a command shows them, are made right after its first paint, so
// that the user sees the window sooner.
class Program {
public:
    // services must outlive the program.
    explicit Program(const Services& services);
    ~Program();
    // Shows the main window collapsed; after its first paint the other
    // windows are made and the program's icon is set.
    void start();
    // Makes the windows start() leaves for after the first paint now, unless
    // they are there already.
    void createWindows();

    TForm1& form1() const { return *form1_; }
    // The windows made after the first paint; nullptr until then.
    TFormError* formError() const { return formError_.get(); }
    TTopForm* topForm() const { return topForm_.get(); }
    TVicForm* vicForm() const { return vicForm_.get(); }
    TRecForm* recForm() const { return recForm_.get(); }

private:
    class FirstPaint;
    AudioDevice& audio(); // a new device for one media player

    Services services_;
    std::unique_ptr<FirstPaint> firstPaint_;
    std::vector<std::unique_ptr<AudioDevice>> audio_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TFormError> formError_;
    std::unique_ptr<TTopForm> topForm_;
    std::unique_ptr<TVicForm> vicForm_;
    std::unique_ptr<TRecForm> recForm_;
};
