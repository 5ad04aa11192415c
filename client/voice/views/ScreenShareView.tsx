// The share being watched, in place of the channel view: who is live, the video stage, and the
// controls to leave the stream or the channel. Focus enlarges the view over the whole window.
import { useEffect, useRef, useState } from 'react';
import { useAuthStore } from '../../account/session';
import type { Channel } from '../../account/records';
import { useI18n } from '../../foundation/i18n';
import { useSettingsStore } from '../../foundation/settings/settingsStore';
import type { ScreenShare } from '../screenShareRecords';
import { leaveVoiceChannelFromView, stopScreenShare } from '../voiceActions';
import { useVoiceStore } from '../voiceStore';
import { localMuteCheck } from './rosterRules';
import { useScreenShareDialogStore } from './screenShareDialogStore';
import './screenShare.css';

export function ScreenShareView({
  serverId,
  channel,
  share,
}: {
  serverId: string;
  channel: Channel;
  share: ScreenShare;
}) {
  const { t } = useI18n();
  const [focused, setFocused] = useState(false);
  const people = useVoiceStore((state) => state.participants.length);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const localMuted = useSettingsStore((state) => state.localMutedUsersByServer);
  const watchNothing = () => useVoiceStore.getState().setActiveScreenShare(null);
  const toggleFocus = () => setFocused((value) => !value);

  return (
    <section
      className={focused ? 'share-view share-view--focused' : 'share-view'}
      data-testid="share-view"
      data-share-user={share.userId}
      aria-label={
        share.isLocal
          ? t('voice.screenShareView.localTitle')
          : t('voice.screenShareView.remoteTitle', { name: share.displayName })
      }
    >
      <header className="share-view__header">
        <div>
          <p className="voice-stage__kicker">{t('voice.screenShareView.liveKicker')}</p>
          <h1 className="voice-stage__title">
            {share.isLocal
              ? t('voice.screenShareView.localTitle')
              : t('voice.screenShareView.remoteTitle', { name: share.displayName })}
          </h1>
          <p className="voice-stage__subtitle">{`${share.surfaceLabel} · ${channel.name}`}</p>
        </div>
        <div className="share-view__actions">
          <button type="button" className="voice-button" aria-pressed={focused} onClick={toggleFocus}>
            {t(focused ? 'voice.screenShareView.fullscreenOff' : 'voice.screenShareView.fullscreenOn')}
          </button>
          <span className="voice-chip">{t('voice.screenShareView.peopleChip', { count: people })}</span>
          <span className="voice-chip voice-chip--live">{t('voice.screenShareView.liveChip')}</span>
          {!share.isLocal && (
            <button type="button" className="voice-button" onClick={watchNothing}>
              {t('voice.screenShareView.returnChat')}
            </button>
          )}
        </div>
      </header>
      <ShareStage share={share} onDoubleClick={toggleFocus} />
      <footer className="share-view__controls">
        {share.isLocal ? (
          <>
            <button type="button" className="voice-button" onClick={() => useScreenShareDialogStore.getState().show()}>
              {t('voice.screenShareView.settings')}
            </button>
            <button
              type="button"
              className="voice-button voice-button--danger"
              onClick={() => void stopScreenShare(false)}
            >
              {t('voice.screenShareView.stop')}
            </button>
          </>
        ) : (
          <button type="button" className="voice-button" onClick={watchNothing}>
            {t('voice.screenShareView.leaveStream')}
          </button>
        )}
        <button
          type="button"
          className="voice-button voice-button--danger"
          onClick={() => void leaveVoiceChannelFromView(serverId)}
        >
          {t('voice.screenShareView.leaveChannel')}
        </button>
        <p className="share-view__note">
          {share.isLocal
            ? t('voice.screenShareView.localControlsHint')
            : share.audioTrack
              ? t(
                  localMuteCheck(localMuted, serverId, userId)(share.userId)
                    ? 'voice.screenShareView.remoteAudioMuted'
                    : 'voice.screenShareView.remoteAudioPlaying',
                )
              : null}
        </p>
      </footer>
    </section>
  );
}

/** The share's video in a fresh element, detached again when the track changes or the view closes. */
function ShareStage({ share, onDoubleClick }: { share: ScreenShare; onDoubleClick: () => void }) {
  const { t } = useI18n();
  const stage = useRef<HTMLDivElement>(null);
  const track = share.videoTrack;
  const isLocal = share.isLocal;

  useEffect(() => {
    const host = stage.current;
    if (!track || !host) return;
    const element = document.createElement('video');
    element.autoplay = true;
    element.playsInline = true;
    // The own share would otherwise echo the captured system audio.
    element.muted = isLocal;
    element.className = 'share-view__video';
    element.dataset.testid = 'share-video';
    track.attach(element);
    host.append(element);
    return () => {
      track.detach(element);
      element.remove();
    };
  }, [track, isLocal]);

  return (
    <div className="share-view__stage" ref={stage} onDoubleClick={onDoubleClick}>
      {!track && (
        <div className="voice-empty">
          <p className="voice-stage__kicker">{t('voice.screenShareView.waitingKicker')}</p>
          <h3>{t('voice.screenShareView.waitingTitle')}</h3>
          <p>{t('voice.screenShareView.waitingBody')}</p>
        </div>
      )}
    </div>
  );
}
