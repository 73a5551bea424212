/*
 * Works out which commands are enabled after an event, without touching any control. The result
 * starts as a copy of the last one, so flags the trigger's case doesn't set carry over; the caller
 * must pass the previous result back in.
 */
#include "ui/Availability.h"

Availability nextAvailability(Availability last, Trigger trigger, const WindowState& state)
{
    Availability next = last;
    switch (trigger) {
    case Trigger::Resize:
        next.startTest = state.termCount > 0;
        next.addTermButton = state.expanded;
        break;
    case Trigger::TestStarted:
        // The test then collapses the window, and that resize turns it back on.
        next.startTest = false;
        break;
    // With no terms the flag keeps its last value instead of turning off.
    case Trigger::TermAdded:
        if (state.termCount > 0)
            next.startTest = true;
        break;
    case Trigger::DictionaryMenu:
        next.closeDictionary = state.expanded;
        break;
    case Trigger::TermMenu:
        next.addTermItem = state.expanded;
        next.deleteTermItem = state.termSelected;
        break;
    case Trigger::Popup:
        next.popupDelete = state.termSelected;
        break;
    case Trigger::TestMenu:
        next.hardWords = state.dictionaryOpen;
        break;
    // Playing a term enables the button, deleting one disables it.
    case Trigger::TermPlayed:
    case Trigger::TermDeleted:
        next.eraseTermButton = trigger == Trigger::TermPlayed;
        break;
    }
    return next;
}
