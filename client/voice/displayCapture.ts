// Whether this platform can capture a screen at all: the browser's getDisplayMedia, which the
// desktop host's engine also offers once screen capture is enabled there.
export function isScreenShareSupported(): boolean {
  return typeof navigator !== 'undefined' && typeof navigator.mediaDevices?.getDisplayMedia === 'function';
}
