// The device lists while the audio page is open: read on open, on every device change, and on
// request (the microphone test asks again once access may have been granted).
import { useCallback, useEffect, useState } from 'react';
import { useSettingsStore } from '../../../foundation/settings/settingsStore';
import { useI18n } from '../../../foundation/i18n';
import { refreshAudioDevices, type AudioDeviceLists } from '../../../voice/devices/audioDevices';
import { useToastStore } from '../../../ui/toasts/toastStore';

const EMPTY: AudioDeviceLists = { inputs: [], outputs: [] };

export function useAudioDevices() {
  const { t } = useI18n();
  const [lists, setLists] = useState<AudioDeviceLists>(EMPTY);
  const [accessPending, setAccessPending] = useState(false);

  const refresh = useCallback(async () => {
    const devices = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
    try {
      if (!devices) throw new Error('media devices unavailable');
      setLists(await refreshAudioDevices(devices, useSettingsStore.getState(), setAccessPending));
    } catch {
      useToastStore.getState().error(t('settings.toast.devicesReadFailed'));
    }
  }, [t]);

  useEffect(() => {
    // Read after the first paint; the lists arrive asynchronously anyway.
    void Promise.resolve().then(refresh);
    const devices = navigator.mediaDevices;
    const onChange = () => void refresh();
    devices?.addEventListener?.('devicechange', onChange);
    return () => devices?.removeEventListener?.('devicechange', onChange);
  }, [refresh]);

  return { ...lists, accessPending, refresh };
}
