#pragma once

#include <functional>
#include <memory>
#include <vector>

class AudioDevice;
class TForm1;
class TFormError;
class TTopForm;
class TVicForm;
class TRecForm;

// The program's windows, created at start-up in their fixed order and living
// until exit; the global window pointers refer to them meanwhile. The main
// window comes first and is shown at once; the others, hidden until a command
// shows them, are made right after its first paint, so that the user sees the
// window sooner.
class Program {
public:
    // Each media player gets an audio device of its own; the sound hardware
    // through SDL unless a test supplies another.
    using AudioFactory = std::function<std::unique_ptr<AudioDevice>()>;
    explicit Program(const AudioFactory& makeAudio = {});
    ~Program();
    // Shows the main window collapsed; after its first paint the other
    // windows are made and the program's icon is set.
    void start();
    // Makes the windows start() leaves for after the first paint now, unless
    // they are there already.
    void createWindows();

private:
    class FirstPaint;
    AudioDevice& audio(); // a new device for one media player

    AudioFactory makeAudio_;
    std::unique_ptr<FirstPaint> firstPaint_;
    std::vector<std::unique_ptr<AudioDevice>> audio_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TFormError> formError_;
    std::unique_ptr<TTopForm> topForm_;
    std::unique_ptr<TVicForm> vicForm_;
    std::unique_ptr<TRecForm> recForm_;
};
