// The voice and video page: language, voice mode, input with the microphone test, output, and
// noise suppression. Every control writes the settings store at once.
import { useEffect, useState } from 'react';
import { isLocalePreference, useI18n } from '../../../foundation/i18n';
import { useSettingsStore, type VoiceActivationMode } from '../../../foundation/settings/settingsStore';
import { SettingsPageHeader, SettingsSection } from '../SettingsSection';
import { DeviceSelect } from './DeviceSelect';
import { MicLevelMeter } from './MicLevelMeter';
import { PushToTalkSettings } from './PushToTalkSettings';
import { useAudioDevices } from './useAudioDevices';

// After the test opens the microphone the platform may reveal device names: read the lists again.
const RELIST_AFTER_TEST_MS = 900;

export function AudioTab() {
  const { t } = useI18n();
  return (
    <div className="settings-page">
      <SettingsPageHeader
        kicker={t('settings.audio.kicker')}
        title={t('settings.audio.title')}
        subtitle={t('settings.audio.subtitle')}
      />
      <LanguageSection />
      <VoiceModeSection />
      <DeviceSections />
      <NoiseSuppressionSection />
    </div>
  );
}

function LanguageSection() {
  const { t } = useI18n();
  const preference = useSettingsStore((state) => state.localePreference);
  return (
    <SettingsSection title={t('settings.audio.localeTitle')} subtitle={t('settings.audio.localeSubtitle')}>
      <label className="settings-field">
        {t('settings.audio.localeLabel')}
        <select
          value={preference}
          onChange={(event) => {
            if (isLocalePreference(event.target.value))
              useSettingsStore.getState().setLocalePreference(event.target.value);
          }}
        >
          <option value="system">{t('settings.audio.locale.system')}</option>
          <option value="tr">{t('settings.audio.locale.tr')}</option>
          <option value="en">{t('settings.audio.locale.en')}</option>
        </select>
      </label>
    </SettingsSection>
  );
}

function VoiceModeSection() {
  const { t } = useI18n();
  const mode = useSettingsStore((state) => state.voiceActivationMode);
  const choice = (value: VoiceActivationMode, key: string) => (
    <button
      type="button"
      className="settings-switch"
      aria-pressed={mode === value}
      onClick={() => useSettingsStore.getState().setVoiceActivationMode(value)}
    >
      {t(key)}
    </button>
  );
  return (
    <SettingsSection title={t('settings.audio.voiceModeTitle')} subtitle={t('settings.audio.voiceModeSubtitle')}>
      <div role="group" aria-label={t('settings.audio.voiceModeTitle')} className="settings-choices">
        {choice('open-mic', 'settings.audio.voiceMode.openMic')}
        {choice('push-to-talk', 'settings.audio.voiceMode.pushToTalk')}
      </div>
      {mode === 'push-to-talk' && <PushToTalkSettings />}
    </SettingsSection>
  );
}

function DeviceSections() {
  const { t } = useI18n();
  const settings = useSettingsStore();
  const { inputs, outputs, accessPending, refresh } = useAudioDevices();
  const [testing, setTesting] = useState(false);

  useEffect(() => {
    if (!testing) return undefined;
    const timer = setTimeout(() => void refresh(), RELIST_AFTER_TEST_MS);
    return () => clearTimeout(timer);
  }, [testing, refresh]);

  const inputHint = accessPending
    ? 'settings.audio.inputAccessPending'
    : inputs.length === 0
      ? 'settings.audio.inputMissing'
      : null;
  return (
    <>
      <SettingsSection title={t('settings.audio.inputTitle')} subtitle={t('settings.audio.inputSubtitle')}>
        <button
          type="button"
          className="settings-switch"
          aria-pressed={testing}
          onClick={() => setTesting((value) => !value)}
        >
          {t(testing ? 'settings.audio.stopMicTest' : 'settings.audio.testMic')}
        </button>
        <DeviceSelect
          label={t('settings.audio.inputDevice')}
          fallbackLabelKey="settings.audio.deviceLabelMic"
          devices={inputs}
          value={settings.micDeviceId}
          onChange={settings.setMicDeviceId}
        />
        {inputHint && <p className="settings-hint">{t(inputHint)}</p>}
        <MicLevelMeter active={testing} deviceId={settings.micDeviceId} />
        <label className="settings-field">
          {t('settings.audio.inputGain', { value: settings.inputGain })}
          <input
            type="range"
            min={0}
            max={200}
            value={settings.inputGain}
            onChange={(event) => settings.setInputGain(Number(event.target.value))}
          />
        </label>
      </SettingsSection>
      <SettingsSection title={t('settings.audio.outputTitle')} subtitle={t('settings.audio.outputSubtitle')}>
        <DeviceSelect
          label={t('settings.audio.outputDevice')}
          fallbackLabelKey="settings.audio.deviceLabelSpeaker"
          devices={outputs}
          value={settings.outputDeviceId}
          onChange={settings.setOutputDeviceId}
        />
        <label className="settings-field">
          {t('settings.audio.outputGain', { value: settings.outputVolume })}
          <input
            type="range"
            min={0}
            max={100}
            value={settings.outputVolume}
            onChange={(event) => settings.setOutputVolume(Number(event.target.value))}
          />
        </label>
      </SettingsSection>
    </>
  );
}

function NoiseSuppressionSection() {
  const { t } = useI18n();
  const enabled = useSettingsStore((state) => state.noiseSuppressionEnabled);
  return (
    <SettingsSection
      title={t('settings.audio.noiseSuppressionTitle')}
      subtitle={t('settings.audio.noiseSuppressionSubtitle')}
    >
      <button
        type="button"
        className="settings-switch"
        aria-label={t('settings.audio.noiseSuppressionTitle')}
        aria-pressed={enabled}
        onClick={() => useSettingsStore.getState().setNoiseSuppressionEnabled(!enabled)}
      >
        {t('settings.audio.noiseSuppressionTitle')}
      </button>
    </SettingsSection>
  );
}
