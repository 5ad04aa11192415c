// The user panel's two link badges: the voice room's quality and the hub's latency. Their
// tooltips are fixed Turkish texts of the product.
import type { VoiceState } from '../voiceStore';

export interface LinkBadge {
  bars: 0 | 1 | 2 | 3 | 4;
  variant: 'online' | 'neutral' | 'offline';
  tooltip: string;
}

export function voiceBadge(
  state: Pick<VoiceState, 'activeScope' | 'activeChannelId' | 'activeConversationId' | 'connecting' | 'connectionQuality' | 'lineState'>,
): LinkBadge {
  if (state.activeChannelId === null && state.activeConversationId === null) {
    return { bars: 0, variant: 'neutral', tooltip: 'Ses sunucusu • bağlı değil' };
  }
  if (state.connecting) return { bars: 0, variant: 'neutral', tooltip: 'Ses sunucusu • bağlanıyor' };
  const prefix = state.activeScope === 'conversation' ? 'Sesli sohbet' : 'Ses sunucusu';
  if (state.lineState !== 'open') return { bars: 4, variant: 'offline', tooltip: `${prefix} • yeniden bağlanıyor` };
  switch (state.connectionQuality) {
    case 'excellent':
      return { bars: 4, variant: 'online', tooltip: `${prefix} • çok iyi` };
    case 'good':
      return { bars: 3, variant: 'online', tooltip: `${prefix} • iyi` };
    case 'poor':
      return { bars: 2, variant: 'online', tooltip: `${prefix} • zayıf` };
    case 'lost':
      return { bars: 4, variant: 'offline', tooltip: `${prefix} • bağlantı koptu` };
    default:
      return { bars: 1, variant: 'neutral', tooltip: `${prefix} • ölçülüyor` };
  }
}
