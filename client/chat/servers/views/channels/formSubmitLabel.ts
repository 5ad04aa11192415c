// The submit button of the channel and category forms: Create or Save, with its busy text.
export function formSubmitLabelKey(creating: boolean, busy: boolean): string {
  if (creating) return busy ? 'common.creating' : 'common.create';
  return busy ? 'serverSettings.general.saveBusy' : 'common.save';
}
