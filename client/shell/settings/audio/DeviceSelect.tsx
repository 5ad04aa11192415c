// A device choice: "Default" (stored as null) and one option per device, unnamed devices by the
// start of their id.
import { useI18n } from '../../../foundation/i18n';
import type { AudioDevice } from '../../../voice/devices/audioDevices';

export interface DeviceSelectProps {
  label: string;
  fallbackLabelKey: 'settings.audio.deviceLabelMic' | 'settings.audio.deviceLabelSpeaker';
  devices: readonly AudioDevice[];
  value: string | null;
  onChange(deviceId: string | null): void;
}

export function DeviceSelect({ label, fallbackLabelKey, devices, value, onChange }: DeviceSelectProps) {
  const { t } = useI18n();
  return (
    <label className="settings-field">
      {label}
      <select value={value ?? ''} onChange={(event) => onChange(event.target.value === '' ? null : event.target.value)}>
        <option value="">{t('common.default')}</option>
        {devices.map((device) => (
          <option key={device.deviceId} value={device.deviceId}>
            {device.label.trim() || t(fallbackLabelKey, { id: device.deviceId.slice(0, 8) })}
          </option>
        ))}
      </select>
    </label>
  );
}
