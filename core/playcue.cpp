/*
 * Rewinds a cue that has reached its end, then plays it if switched on.
 */
#include "core/cueplayer.h"

void PlayCue(CuePlayer &player, qint16 option)
{
    const qint32 position = player.position();
    const qint32 length = player.length();
    if (position == length)
        player.setPosition(0);
    if (option == 1)
        player.play();
}
