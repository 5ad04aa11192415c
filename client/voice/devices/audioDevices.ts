// The device lists of the audio settings: inputs and outputs, with a one-time microphone request
// when the platform hides device names until access was granted.
export interface AudioDevice {
  deviceId: string;
  label: string;
}

export interface AudioDeviceLists {
  inputs: AudioDevice[];
  outputs: AudioDevice[];
}

/** The parts of `navigator.mediaDevices` the lists need; tests pass their own. */
export type DeviceSource = Pick<MediaDevices, 'enumerateDevices' | 'getUserMedia'>;

export interface DevicePreferences {
  micDeviceId: string | null;
  outputDeviceId: string | null;
  setMicDeviceId(id: string | null): void;
  setOutputDeviceId(id: string | null): void;
}

function listsOf(devices: readonly MediaDeviceInfo[]): AudioDeviceLists {
  const pick = (kind: MediaDeviceKind) =>
    devices.filter((device) => device.kind === kind).map(({ deviceId, label }) => ({ deviceId, label }));
  return { inputs: pick('audioinput'), outputs: pick('audiooutput') };
}

/** Opens the default microphone once and stops it at once; true when that worked. */
export async function requestMicrophoneAccess(source: DeviceSource): Promise<boolean> {
  try {
    const stream = await source.getUserMedia({ audio: true });
    stream.getTracks().forEach((track) => track.stop());
    return true;
  } catch {
    return false;
  }
}

/**
 * Reads both lists. Without named inputs it asks for the microphone once (`onAccessPending` shows
 * the hint meanwhile) and reads again. A stored device that is gone is forgotten, so the next
 * capture uses the system default. Throws when the platform cannot enumerate.
 */
export async function refreshAudioDevices(
  source: DeviceSource,
  preferences: DevicePreferences,
  onAccessPending: (pending: boolean) => void,
): Promise<AudioDeviceLists> {
  try {
    let lists = listsOf(await source.enumerateDevices());
    if (lists.inputs.length === 0 || lists.inputs.every((device) => device.label.trim() === '')) {
      onAccessPending(true);
      if (await requestMicrophoneAccess(source)) lists = listsOf(await source.enumerateDevices());
    }
    if (preferences.micDeviceId !== null && !lists.inputs.some((d) => d.deviceId === preferences.micDeviceId)) {
      preferences.setMicDeviceId(null);
    }
    if (preferences.outputDeviceId !== null && !lists.outputs.some((d) => d.deviceId === preferences.outputDeviceId)) {
      preferences.setOutputDeviceId(null);
    }
    return lists;
  } finally {
    onAccessPending(false);
  }
}
