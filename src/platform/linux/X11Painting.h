#pragma once

// How the windows' pixels reach an X server. Qt sends them through shared memory, and before it
// draws again over an area it has sent that way it waits for the server's reply to a round trip
// (the server may still be reading the memory). This program's windows are small and, once
// shown, change a few small areas a second (the clock, the About window's pictures): each of
// those paints cost a round trip and two wake-ups of the program's threads, more than sending
// the few pixels over the connection. So the pixels go over the connection, unless the user
// chose otherwise (QT_XCB_NO_MITSHM set, to any value).
//
// Call before() before the application object is made and after() right after it, with what
// before() returned: programs started from here make their own choice.
namespace X11Painting {

// What before() did: whether the choice was made here (and not by the user).
struct Choice
{
    bool madeHere = false;
};

[[nodiscard]] Choice before();
void after(Choice choice);

} // namespace X11Painting
