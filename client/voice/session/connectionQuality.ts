// The media room's link quality words as the voice store keeps them.
import { ConnectionQuality as LiveKitQuality } from 'livekit-client';
import type { ConnectionQuality } from '../voiceStore';

export function mapConnectionQuality(quality: LiveKitQuality | string | undefined): ConnectionQuality {
  switch (quality) {
    case LiveKitQuality.Excellent:
      return 'excellent';
    case LiveKitQuality.Good:
      return 'good';
    case LiveKitQuality.Poor:
      return 'poor';
    case LiveKitQuality.Lost:
      return 'lost';
    default:
      return 'unknown';
  }
}
