// "LIVE" beside a person who shares: pressing it watches that share, or stops watching it.
import { useI18n } from '../../foundation/i18n';
import { useVoiceStore } from '../voiceStore';

export function LiveBadge({ userId }: { userId: string }) {
  const { t } = useI18n();
  const watched = useVoiceStore((state) => state.activeScreenShareUserId === userId);
  const title = t(watched ? 'channelSidebar.voice.streamClose' : 'channelSidebar.voice.streamOpen');
  return (
    <button
      type="button"
      className="live-badge"
      title={title}
      aria-label={`${t('channelSidebar.voice.liveBadge')} · ${title}`}
      aria-pressed={watched}
      data-testid={`live-badge-${userId}`}
      // The row under it starts a drag on press; a badge press is only a click.
      onPointerDown={(event) => event.stopPropagation()}
      onClick={(event) => {
        event.stopPropagation();
        useVoiceStore.getState().setActiveScreenShare(watched ? null : userId);
      }}
    >
      {t('channelSidebar.voice.liveBadge')}
    </button>
  );
}
