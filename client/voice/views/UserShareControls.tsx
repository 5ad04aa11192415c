// The user panel's share buttons in a voice channel: open the share dialog, and end the share
// while live. Their labels are fixed Turkish texts of the product.
import { stopScreenShare } from '../voiceActions';
import { useVoiceStore } from '../voiceStore';
import { useScreenShareDialogStore } from './screenShareDialogStore';

export function UserShareControls() {
  const inChannel = useVoiceStore((state) => state.activeScope === 'channel' && state.activeChannelId !== null);
  const sharing = useVoiceStore((state) => state.screenShares.some((share) => share.isLocal));
  const mayShare = useVoiceStore((state) => state.canShareScreen);
  if (!inChannel) return null;
  const title = sharing
    ? 'Yayın ayarlarını aç'
    : mayShare
      ? 'Ekran paylaşımı başlat'
      : 'Bu kanalda yayın açma iznin yok';
  return (
    <div className="user-voice-controls" role="group">
      <button
        type="button"
        className={sharing ? 'user-panel__button user-panel__button--live' : 'user-panel__button'}
        aria-label="Ekran paylaşımı"
        title={title}
        disabled={!sharing && !mayShare}
        onClick={() => useScreenShareDialogStore.getState().show()}
      >
        <ScreenMark />
      </button>
      {sharing && (
        <button
          type="button"
          className="user-panel__button user-panel__button--leave"
          aria-label="Yayını bitir"
          title="Yayını bitir"
          onClick={() => void stopScreenShare(false)}
        >
          <StopMark />
        </button>
      )}
    </div>
  );
}

function ScreenMark() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
      <path d="M1.5 2.5h13a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1H9.6l.6 1.5h1.3V15h-7v-1h1.3l.6-1.5H1.5a1 1 0 0 1-1-1v-8a1 1 0 0 1 1-1zm.2 1.2v7.6h12.6V3.7z" />
    </svg>
  );
}

function StopMark() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
      <rect x="3.5" y="3.5" width="9" height="9" rx="1.5" />
    </svg>
  );
}
