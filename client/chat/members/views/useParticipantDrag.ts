// Press, move 6 px, release over another voice channel: the participant is moved there.
import { useCallback } from 'react';
import { errorMessage } from '../../../account/api';
import { toast } from '../../../ui/toasts/toastStore';
import { memberOperations } from '../sessionMembers';
import { dropChannelAt, passedThreshold } from '../voiceMove';

export function useParticipantDrag(serverId: string, fromChannelId: string) {
  return useCallback(
    (event: React.PointerEvent, userId: string) => {
      if (event.button !== 0) return;
      const start = { x: event.clientX, y: event.clientY };
      let dragging = false;
      const onMove = (move: PointerEvent) => {
        if (!dragging && passedThreshold(start, { x: move.clientX, y: move.clientY })) {
          dragging = true;
          document.body.classList.add('voice-move-dragging');
        }
      };
      const finish = (up: PointerEvent) => {
        window.removeEventListener('pointermove', onMove);
        window.removeEventListener('pointerup', finish);
        document.body.classList.remove('voice-move-dragging');
        if (!dragging) return;
        const target = dropChannelAt(document.elementFromPoint(up.clientX, up.clientY), fromChannelId);
        if (!target) return;
        memberOperations
          .moveToVoiceChannel(serverId, userId, target)
          .catch((error: unknown) => toast.error(errorMessage(error, 'moderation.moveMemberFailed')));
      };
      window.addEventListener('pointermove', onMove);
      window.addEventListener('pointerup', finish);
    },
    [serverId, fromChannelId],
  );
}
