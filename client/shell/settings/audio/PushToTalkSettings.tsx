// The push-to-talk part of the voice mode section: the shortcut capture button, the reset to the
// default, the default's hint and one status line (capture error, registration state or why
// global push-to-talk is unavailable here).
import { useEffect, useRef, useState } from 'react';
import { useI18n } from '../../../foundation/i18n';
import { useSettingsStore } from '../../../foundation/settings/settingsStore';
import { resetPushToTalkShortcut } from '../../../voice/pushToTalk/pushToTalk';
import {
  captureShortcutFromKeyEvent,
  DEFAULT_PUSH_TO_TALK_SHORTCUT,
  formatShortcutForDisplay,
} from '../../../voice/pushToTalk/shortcutText';

function platformName(): string {
  const withHints = navigator as Navigator & { userAgentData?: { platform?: string } };
  return withHints.userAgentData?.platform || navigator.platform || '';
}

export function PushToTalkSettings() {
  const { t } = useI18n();
  const shortcut = useSettingsStore((state) => state.pushToTalkShortcut);
  const status = useSettingsStore((state) => state.pushToTalkRegistrationStatus);
  const registrationError = useSettingsStore((state) => state.pushToTalkRegistrationError);
  const [capturing, setCapturing] = useState(false);
  const [captureError, setCaptureError] = useState<string | null>(null);
  const button = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!capturing) return undefined;
    // Taken before anything else in the window sees it: the keys are the shortcut, not commands.
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const captured = captureShortcutFromKeyEvent(event);
      if (captured.shortcut !== null) {
        useSettingsStore.getState().setPushToTalkShortcut(captured.shortcut);
        setCapturing(false);
        setCaptureError(null);
        return;
      }
      setCaptureError(captured.error);
      if (captured.error === 'pushToTalk.captureCancelled') setCapturing(false);
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [capturing]);

  const platform = platformName();
  const unassigned = t('pushToTalk.unassigned');
  const statusLine =
    captureError !== null
      ? t(captureError)
      : status === 'registered'
        ? t('settings.audio.pushToTalkRegistered')
        : (status === 'unsupported' || status === 'error') && registrationError
          ? t(registrationError)
          : null;

  return (
    <div className="settings-push-to-talk">
      <span className="settings-field-label" id="push-to-talk-label">
        {t('settings.audio.pushToTalkLabel')}
      </span>
      <div className="settings-choices">
        <button
          ref={button}
          type="button"
          className="settings-switch"
          aria-labelledby="push-to-talk-label"
          aria-pressed={capturing}
          onClick={() => {
            setCapturing(true);
            setCaptureError(null);
            button.current?.focus();
          }}
          onBlur={() => setCapturing(false)}
        >
          {capturing ? t('settings.audio.pushToTalkCapture') : formatShortcutForDisplay(shortcut, platform, unassigned)}
        </button>
        <button type="button" className="settings-switch" onClick={() => void resetPushToTalkShortcut()}>
          {t('settings.audio.pushToTalkReset')}
        </button>
      </div>
      <p className="settings-hint">
        {t('settings.audio.pushToTalkDefaultHint', {
          value: formatShortcutForDisplay(DEFAULT_PUSH_TO_TALK_SHORTCUT, platform, unassigned),
        })}
      </p>
      {statusLine !== null && (
        <p className="settings-hint" role="status">
          {statusLine}
        </p>
      )}
    </div>
  );
}
