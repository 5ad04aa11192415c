// The user panel's voice buttons while in a room: microphone, deafen and leave. Their labels are
// fixed Turkish texts of the product.
import { toggleDeafen, toggleMicrophoneMute, leaveActiveVoiceSession } from '../voiceActions';
import { useVoiceStore } from '../voiceStore';

export function UserVoiceControls() {
  const isMuted = useVoiceStore((state) => state.isMuted);
  const isDeafened = useVoiceStore((state) => state.isDeafened);
  const micLabel = isMuted ? 'Mikrofonu aç' : 'Mikrofonu kapat';
  const deafenLabel = isDeafened ? 'Sesi aç' : 'Sesi kapat';
  const leaveLabel = 'Ses kanalından ayrıl';
  return (
    <div className="user-voice-controls" role="group">
      <button
        type="button"
        className={isMuted ? 'user-panel__button user-panel__button--active' : 'user-panel__button'}
        aria-label={micLabel}
        title={micLabel}
        aria-pressed={isMuted}
        onClick={() => void toggleMicrophoneMute()}
      >
        <MicrophoneMark crossed={isMuted} />
      </button>
      <button
        type="button"
        className={isDeafened ? 'user-panel__button user-panel__button--active' : 'user-panel__button'}
        aria-label={deafenLabel}
        title={deafenLabel}
        aria-pressed={isDeafened}
        onClick={() => void toggleDeafen()}
      >
        <HeadphonesMark crossed={isDeafened} />
      </button>
      <button
        type="button"
        className="user-panel__button user-panel__button--leave"
        aria-label={leaveLabel}
        title={leaveLabel}
        onClick={() => void leaveActiveVoiceSession()}
      >
        <LeaveMark />
      </button>
    </div>
  );
}

const Cross = () => <path d="M2 2l12 12" stroke="currentColor" strokeWidth="1.6" />;

function MicrophoneMark({ crossed }: { crossed: boolean }) {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
      <path d="M8 1a2.5 2.5 0 0 0-2.5 2.5v4a2.5 2.5 0 0 0 5 0v-4A2.5 2.5 0 0 0 8 1zM3.5 7h1.2a3.3 3.3 0 0 0 6.6 0h1.2a4.5 4.5 0 0 1-3.9 4.46V14h-1.2v-2.54A4.5 4.5 0 0 1 3.5 7z" />
      {crossed && <Cross />}
    </svg>
  );
}

function HeadphonesMark({ crossed }: { crossed: boolean }) {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
      <path d="M8 2a6 6 0 0 0-6 6v5a1 1 0 0 0 1 1h2V9H3.2a4.8 4.8 0 0 1 9.6 0H11v5h2a1 1 0 0 0 1-1V8a6 6 0 0 0-6-6z" />
      {crossed && <Cross />}
    </svg>
  );
}

function LeaveMark() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true" focusable="false">
      <path d="M8 5.5c-2.6 0-5 .8-6.4 2.1a.9.9 0 0 0 0 1.3l1.3 1.3a.9.9 0 0 0 1.2.1l1.6-1.2V7.4A8.6 8.6 0 0 1 8 7c.8 0 1.6.1 2.3.4v1.7l1.6 1.2a.9.9 0 0 0 1.2-.1l1.3-1.3a.9.9 0 0 0 0-1.3C13 6.3 10.6 5.5 8 5.5z" />
    </svg>
  );
}
