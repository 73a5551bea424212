#pragma once

#include <chrono>

// What a PulseAudio server (PipeWire's pulse server included) says it has,
// asked directly, before SDL connects to it: SDL 2.26's PulseAudio back end
// crashes on a server that has no default output or no default input (it
// copies the missing name), so such a server must not be handed to it.
enum class PulseServer {
    None,       // no server answers: nothing to ask, nothing that can crash
    Complete,   // a default output and a default input
    Incomplete, // one of them, or both, missing
    // The default output is the server's stand-in for none ("auto_null",
    // shown as "Dummy Output"), which plays into nothing: what a machine
    // without a sound card has.
    DummyOutput,
};

// Connects to the server the environment names (never starting one), at most
// for `timeout`; a server that does not answer in time counts as none.
PulseServer askPulseServer(std::chrono::milliseconds timeout);
