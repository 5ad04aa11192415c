// The broadcast centre: where the user is connected, what the share shows, the capture profile
// and system audio, and the start, change-source and end actions. A profile change while live
// restarts the share at once, which opens the source picker again.
import { useI18n } from '../../foundation/i18n';
import { Dialog } from '../../ui/overlays/Dialog';
import { isScreenShareSupported } from '../displayCapture';
import type { ScreenSharePreferences, ScreenShareResolution } from '../screenShareRecords';
import { screenShareProfileText } from '../screenShareProfile';
import { restartScreenShare, startScreenShare, stopScreenShare } from '../voiceActions';
import { useVoiceCommunity } from '../voiceCommunity';
import { useVoiceStore } from '../voiceStore';
import { useScreenShareDialogStore } from './screenShareDialogStore';
import { shareAudioLineKey, shareVisibilityLine } from './shareStatus';
import './screenShare.css';

const RESOLUTIONS: readonly ScreenShareResolution[] = ['720p', '900p', '1080p'];
const FRAME_RATES: readonly (30 | 60)[] = [30, 60];
const NO_CHANNELS: never[] = [];

export function ScreenShareDialog() {
  const open = useScreenShareDialogStore((state) => state.open);
  return open ? <OpenScreenShareDialog /> : null;
}

function OpenScreenShareDialog() {
  const { t } = useI18n();
  const close = useScreenShareDialogStore((state) => state.close);
  const activeChannelId = useVoiceStore((state) => (state.activeScope === 'channel' ? state.activeChannelId : null));
  const canShareScreen = useVoiceStore((state) => state.canShareScreen);
  const starting = useVoiceStore((state) => state.screenShareStarting);
  const preferences = useVoiceStore((state) => state.screenSharePreferences);
  const ownShare = useVoiceStore((state) => state.screenShares.find((share) => share.isLocal) ?? null);
  const channels = useVoiceCommunity(
    (state) => (state.activeServerId ? state.channels[state.activeServerId] : undefined) ?? NO_CHANNELS,
  );
  const channel = channels.find((entry) => entry.id === activeChannelId) ?? null;
  const supported = isScreenShareSupported();
  const sharing = ownShare !== null;

  const choose = (patch: Partial<ScreenSharePreferences>) => {
    const state = useVoiceStore.getState();
    state.setScreenSharePreferences({ ...state.screenSharePreferences, ...patch });
    if (state.screenShares.some((share) => share.isLocal) && !state.screenShareStarting) void restartScreenShare();
  };

  const start = async () => {
    await startScreenShare(false);
    const state = useVoiceStore.getState();
    const shown = state.screenShares.some((share) => share.isLocal || share.userId === state.activeScreenShareUserId);
    if (shown) close();
  };

  const visibility = shareVisibilityLine(ownShare, activeChannelId !== null);
  const actions = sharing ? (
    <>
      <button type="button" className="voice-button" disabled={starting} onClick={() => void restartScreenShare()}>
        {t('screenShare.modal.changeSource')}
      </button>
      <button
        type="button"
        className="voice-button voice-button--danger"
        disabled={starting}
        onClick={() => void stopScreenShare(false)}
      >
        {t('screenShare.modal.end')}
      </button>
    </>
  ) : (
    <button
      type="button"
      className="voice-button voice-button--primary share-dialog__start"
      disabled={activeChannelId === null || !supported || !canShareScreen || starting}
      onClick={() => void start()}
    >
      {t(starting ? 'screenShare.modal.starting' : 'screenShare.modal.start')}
    </button>
  );

  return (
    <Dialog
      kicker={t('screenShare.modal.kicker')}
      title={t('screenShare.modal.title')}
      description={t('screenShare.modal.body')}
      onClose={close}
      size="wide"
      className="share-dialog"
      actions={
        <>
          <button type="button" className="voice-button" onClick={close}>
            {t('common.close')}
          </button>
          {actions}
        </>
      }
    >
      <section className="share-dialog__section" aria-label={t('screenShare.modal.statusTitle')}>
        <div className="share-dialog__head">
          <h3>{t('screenShare.modal.statusTitle')}</h3>
          <span className={sharing ? 'voice-chip voice-chip--live' : 'voice-chip'}>
            {t(sharing ? 'screenShare.modal.statusLive' : 'screenShare.modal.statusReady')}
          </span>
        </div>
        <p>{channel ? t('screenShare.modal.connectedTo', { name: channel.name }) : t('screenShare.modal.noChannel')}</p>
        {channel && !canShareScreen && <p className="share-dialog__warning">{t('screenShare.modal.noPermission')}</p>}
        <div className="share-dialog__card" data-testid="share-status">
          <strong>{ownShare ? ownShare.label : t('screenShare.modal.streamOff')}</strong>
          <p>{t(visibility.key, visibility.values)}</p>
          <p>{t('screenShare.modal.selectedProfile', { value: screenShareProfileText(preferences) })}</p>
          <p>{t(shareAudioLineKey(ownShare, preferences))}</p>
        </div>
      </section>
      <section className="share-dialog__section" aria-label={t('screenShare.modal.videoTitle')}>
        <h3>{t('screenShare.modal.videoTitle')}</h3>
        <p>{t('screenShare.modal.videoBody')}</p>
        <div className="share-dialog__choices" role="radiogroup" aria-label={t('screenShare.modal.videoTitle')}>
          {RESOLUTIONS.map((resolution) => (
            <Choice
              key={resolution}
              label={resolution}
              note={t(`screenShare.modal.resolution.${resolution.slice(0, -1)}.note`)}
              checked={preferences.resolution === resolution}
              onChoose={() => choose({ resolution })}
            />
          ))}
        </div>
        <div className="share-dialog__choices" role="radiogroup" aria-label="FPS">
          {FRAME_RATES.map((frameRate) => (
            <Choice
              key={frameRate}
              label={`${frameRate} FPS`}
              note={t(`screenShare.modal.frameRate.${frameRate}.note`)}
              checked={preferences.frameRate === frameRate}
              onChoose={() => choose({ frameRate })}
            />
          ))}
        </div>
        <label className="share-dialog__switch">
          <span>
            <strong>{t('screenShare.modal.systemAudioTitle')}</strong>
            <small>{t('screenShare.modal.systemAudioBody')}</small>
          </span>
          <input
            type="checkbox"
            role="switch"
            checked={preferences.includeAudio}
            onChange={(event) => choose({ includeAudio: event.target.checked })}
          />
        </label>
      </section>
    </Dialog>
  );
}

function Choice({
  label,
  note,
  checked,
  onChoose,
}: {
  label: string;
  note: string;
  checked: boolean;
  onChoose: () => void;
}) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={checked}
      className={checked ? 'share-dialog__choice share-dialog__choice--on' : 'share-dialog__choice'}
      onClick={() => {
        if (!checked) onChoose();
      }}
    >
      <strong>{label}</strong>
      <small>{note}</small>
    </button>
  );
}
